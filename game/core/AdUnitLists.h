#pragma once
// The prioritised ad-unit ids of every ad format for both platforms, as remote configuration
// carries them. Filled by the app services, read by the ad manager.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct AdEntry {
    std::string id;       // the ad network's unit id
    int32_t priority = 0; // smaller comes first
    bool operator==(const AdEntry&) const = default;
};

// A list the text does not give stays missing, which reads as empty but is told apart from `[]`.
using AdEntryList = std::optional<std::vector<AdEntry>>;

struct PlatformAdConfig {
    AdEntryList appOpen;
    AdEntryList banner;
    AdEntryList banner2;
    AdEntryList rectBanner;
    AdEntryList interstitial;
    AdEntryList rewarded;
    AdEntryList nativeOverlay;
    bool operator==(const PlatformAdConfig&) const = default;
};

struct AdmobConfig {
    std::optional<PlatformAdConfig> android; // the only platform looked up
    std::optional<PlatformAdConfig> ios;     // parsed and kept
    bool operator==(const AdmobConfig&) const = default;
};

} // namespace game
