// The local ad network's reading of ads.json. Any bytes give settings within their limits without
// a crash, a hang or a leak, and the sample units fill whatever the file says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "sdk/ads/AdsSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    using sdk::ads::AdsSettings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sdk::ads::LoadedAdsSettings loaded = sdk::ads::ParseAdsSettings(text, "ads.json");
    const AdsSettings& s = loaded.settings;
    if (s.loadSeconds < 0 || s.loadSeconds > AdsSettings::MaxLoadSeconds) std::abort();
    if (s.rewardedSeconds < AdsSettings::MinRewardedSeconds || s.rewardedSeconds > AdsSettings::MaxRewardedSeconds)
        std::abort();
    if (s.units.size() > AdsSettings::MaxUnits) std::abort();
    for (const auto& [id, unit] : s.units) {
        if (id.empty() || id.size() > AdsSettings::MaxUnitIdLength) std::abort();
        const sdk::ads::LoadPlan plan = s.PlanFor(id);
        if (plan.latencySeconds < 0 || plan.latencySeconds > AdsSettings::MaxLoadSeconds) std::abort();
        if (sdk::ads::IsSampleUnit(id) && plan.error) std::abort();
    }
    for (const char* sample : {sdk::ads::sample_units::Banner, sdk::ads::sample_units::Rewarded})
        if (s.PlanFor(sample).error) std::abort();
    return 0;
}
