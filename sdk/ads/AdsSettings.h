#pragma once
// The settings of the local ad network: a small JSON file, "ads.json", in the data folder. Every
// key is optional; without the file every unit fills after one second and no consent is asked.
//
//   {
//     "load_seconds": 1.0,
//     "outcome": "fill",
//     "rewarded_seconds": 5,
//     "consent": "required",
//     "units": {
//       "my-interstitial": {"load_seconds": 3, "outcome": "no_fill"},
//       "my-rewarded": {"outcome": "error", "error_code": 2, "error_message": "Network error"}
//     }
//   }
//
// The sample units (sample_units in MobileAds.h) always fill: an outcome set for one is refused.

#include "sdk/ads/SimulatedAds.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::ads {

inline constexpr const char* AdsSettingsFileName = "ads.json";

enum class LoadOutcome { Fill, NoFill, Error };

struct AdUnitSettings {
    std::optional<double> loadSeconds;   // none: the file's "load_seconds"
    std::optional<LoadOutcome> outcome;  // none: the file's "outcome"
    int errorCode = static_cast<int>(AdErrorCode::InternalError);
    std::string errorMessage = "Internal error.";
};

struct AdsSettings {
    static constexpr double MaxLoadSeconds = 60;
    static constexpr double MinRewardedSeconds = 1, MaxRewardedSeconds = 120;
    static constexpr std::size_t MaxUnits = 256;
    static constexpr std::size_t MaxUnitIdLength = 200;
    static constexpr std::size_t MaxErrorMessageLength = 200;

    double loadSeconds = 1.0;               // every unit's load time, 0 to 60 s
    LoadOutcome outcome = LoadOutcome::Fill; // what units not listed get
    double rewardedSeconds = 5;             // the rewarded countdown, 1 to 120 s
    bool consentRequired = false;           // the consent form is asked for
    std::map<std::string, AdUnitSettings, std::less<>> units;

    // How a load of `adUnitId` is answered under these settings.
    LoadPlan PlanFor(std::string_view adUnitId) const;
};

struct LoadedAdsSettings {
    AdsSettings settings;
    // One line per refused key or value, with the file and the key: each falls back to its default.
    std::vector<std::string> problems;
};

// Reads `folder`/ads.json. A missing file gives the defaults without a problem.
LoadedAdsSettings LoadAdsSettings(const std::filesystem::path& folder);
// The same for a text already read; `name` opens every problem line.
LoadedAdsSettings ParseAdsSettings(std::string_view text, const std::string& name);

} // namespace sdk::ads
