// A fetched body of remote values, read as the remote configuration reads its twelve keys and
// resolved as a fetch resolves them: any bytes without a crash, a hang or a leak, to usable lists
// and counters, and a cache text that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "game/services/RemoteConfigState.h"
#include "sdk/appservices/JsonLimits.h"
#include "sdk/appservices/LocalAppServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const sdk::appservices::ParsedRemoteValues body =
        sdk::appservices::ParseRemoteValues(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!body.error.empty()) return 0;
    const game::RemoteConfigValues values = game::ReadRemoteConfigValues([&](std::string_view key) {
        auto it = body.values.find(key);
        return it == body.values.end() ? sdk::appservices::RemoteValue()
                                       : sdk::appservices::RemoteValue(it->second, sdk::appservices::ValueSource::Remote);
    });
    const game::ResolvedConfigState state = game::BuildResolvedStateOnWorker(values);
    if (!state.ParsedConfig.android || !state.ParsedConfig.ios) std::abort();
    if (state.LevelCompleteCounter <= 0 || state.BackToHomeCounter <= 0 || state.LevelFailedCounter <= 0) std::abort();

    game::FirebaseCache cache;
    cache.admobConfigJson = state.CacheAdmobJson;
    // What a fetch caches must load again, unless escaping took it past the outside-input size.
    const std::string text = game::FirebaseCacheText(cache);
    if (text.size() <= sdk::appservices::MaxOutsideJsonBytes && !game::ParseFirebaseCache(text)) std::abort();
    return 0;
}
