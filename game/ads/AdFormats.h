#pragma once
// The seven ad formats the ad manager keeps, and what tells them apart: the words of their log
// lines, their unit-list key, their retry delay and the kind of platform object they hold. Every
// format shares one state (AdFormatState) and one body of code; this table is the only place
// where formats differ.

#include "sdk/ads/MobileAds.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace game {

// In the fixed order of teardown, resume and the per-format tables.
enum class AdFormat { Banner, Banner2, RectBanner, Interstitial, Rewarded, AppOpen, NativeOverlay };

inline constexpr std::array<AdFormat, 7> AllAdFormats = {
    AdFormat::Banner,       AdFormat::Banner2,  AdFormat::RectBanner,   AdFormat::Interstitial,
    AdFormat::Rewarded,     AdFormat::AppOpen,  AdFormat::NativeOverlay,
};

struct AdFormatTraits {
    AdFormat format;
    std::string_view guardTitle;  // opens the guard and schedule texts: "Rect banner load requested ..."
    std::string_view title;       // opens the loader texts: "RectBanner loaded for ..."
    std::string_view word;        // lower case, blanks kept: deferral, retrying, stale and resume texts
    std::string_view keyPart;     // inside throttle keys: "offline_deferred_rectbanner_retry_"
    std::string_view budgetWord;  // "autoretry_consumed_RectBanner_" and "QMT: RectBanner auto retry ..."
    std::string_view unitListKey; // the remote ad-unit list it reads
    float retryDelaySeconds;      // after a failed load
    bool bannerFamily;            // holds banner views (hidden before destroyed), with a loaded set
    std::string_view eventTitle;  // opens the paid, clicked, impression and banner opened/closed texts
    std::string_view nothingToShow; // the show's warning when no unit can show (banner family, native overlay)
};

const AdFormatTraits& Traits(AdFormat format);

// One platform object a format stores for a unit; empty when none.
using AdObject = std::variant<std::monostate, std::shared_ptr<sdk::ads::IBannerView>,
                              std::shared_ptr<sdk::ads::IInterstitialAd>, std::shared_ptr<sdk::ads::IRewardedAd>,
                              std::shared_ptr<sdk::ads::IAppOpenAd>, std::shared_ptr<sdk::ads::INativeOverlayAd>>;

// The full-screen ad an object is (interstitial, rewarded or app open); nullptr for any other.
sdk::ads::IFullScreenAd* FullScreenAdOf(const AdObject& ad);

// Takes the object off the screen and destroys it through the platform: a banner view is hidden
// first. Nothing for an empty object.
void DestroyAdObject(const AdObject& ad);

// The parts of a log line or throttle key, one after the other.
std::string JoinText(std::initializer_list<std::string_view> parts);

} // namespace game
