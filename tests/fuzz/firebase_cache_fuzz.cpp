// The remote configuration's cache file. Any bytes load without a crash, a hang or a leak; a file
// read as a cache resolves to usable lists and counters, and writes and reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "game/services/RemoteConfigState.h"

namespace {

bool SameRecord(const game::FirebaseCache& a, const game::FirebaseCache& b)
{
    return a.admobConfigJson == b.admobConfigJson && a.requireInternet == b.requireInternet && a.adsEnabled == b.adsEnabled &&
           a.interstitialLevelCompleteCounter == b.interstitialLevelCompleteCounter &&
           a.interstitialBackToHomeCounter == b.interstitialBackToHomeCounter &&
           a.interstitialLevelFailedCounter == b.interstitialLevelFailedCounter &&
           a.lastFetchTimestamp == b.lastFetchTimestamp && a.strictInternetCheck == b.strictInternetCheck &&
           a.levelCompletebtn == b.levelCompletebtn && a.levelSelection == b.levelSelection &&
           a.smartBanner1 == b.smartBanner1 && a.smartBanner2 == b.smartBanner2 && a.appOpen == b.appOpen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const std::filesystem::path file = fuzz::Scratch() / game::FirebaseCacheFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::optional<game::FirebaseCache> cache = game::TryLoadCache(file);
    if (!cache) return 0;

    const game::ResolvedConfigState state = game::BuildResolvedStateOnWorker(game::ValuesFromCache(*cache));
    if (!state.ParsedConfig.android || !state.ParsedConfig.ios) std::abort();
    if (state.LevelCompleteCounter <= 0 || state.BackToHomeCounter <= 0 || state.LevelFailedCounter <= 0) std::abort();

    const std::optional<game::FirebaseCache> again = game::ParseFirebaseCache(game::FirebaseCacheText(*cache));
    if (!again || !SameRecord(*cache, *again)) std::abort(); // a written cache must read back as written
    return 0;
}
