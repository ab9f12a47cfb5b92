// The ad-unit list text of remote configuration. Any bytes parse without a crash, a hang or a leak
// into both platforms, whose present lists hold no blank id and are sorted by priority.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "game/services/AdUnitParsing.h"

namespace {

void CheckList(const game::AdEntryList& list)
{
    if (!list) return;
    for (const game::AdEntry& entry : *list)
        if (std::all_of(entry.id.begin(), entry.id.end(), [](unsigned char c) { return std::isspace(c) != 0; })) std::abort();
    if (!std::is_sorted(list->begin(), list->end(), [](const auto& a, const auto& b) { return a.priority < b.priority; }))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    bool usedDefault = false;
    const std::string text =
        game::AcceptAdmobConfigText(std::string_view(reinterpret_cast<const char*>(data), size), usedDefault);
    game::ParsedAdmobConfig parsed = game::ParseAdmobConfigOrDefaultWorker(text, game::DefaultAdmobConfigJson());
    game::NormalizeAndSort(parsed.config);
    if (!parsed.config.android || !parsed.config.ios) std::abort();
    for (const game::PlatformAdConfig* platform : {&*parsed.config.android, &*parsed.config.ios}) {
        CheckList(platform->appOpen);
        CheckList(platform->banner);
        CheckList(platform->banner2);
        CheckList(platform->rectBanner);
        CheckList(platform->interstitial);
        CheckList(platform->rewarded);
        CheckList(platform->nativeOverlay);
    }
    for (const char* key : {"appopen", "banner", "banner2", "rectbanner", "interstitial", "rewarded", "nativeoverlay"})
        (void)game::LookupAdUnits(&parsed.config, key);
    return 0;
}
