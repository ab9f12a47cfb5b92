#include "sdk/ads/MobileAds.h"

#include "sdk/ads/LocalAdNetwork.h"

#include <algorithm>
#include <mutex>

namespace sdk::ads {
namespace {

std::mutex currentMutex;
std::shared_ptr<IMobileAds> current; // guarded by currentMutex

} // namespace

std::string_view AppStateName(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

std::string_view NativeTemplateStyleName(NativeTemplateStyle style)
{
    return style == NativeTemplateStyle::Small ? "small" : "medium";
}

std::string_view ConsentStatusName(ConsentStatus status)
{
    switch (status) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

AdSize AdSize::LandscapeAnchoredAdaptive(int width)
{
    // A phone is about 360 wide; the banner's height follows its width within the usual strip.
    const int basis = width == FullWidth ? 360 : std::max(width, 1);
    return {width, std::clamp(basis * 3 / 20, 50, 90)};
}

bool IsSampleUnit(std::string_view adUnitId)
{
    for (const char* sample : {sample_units::Banner, sample_units::Interstitial, sample_units::Rewarded,
                               sample_units::AppOpen, sample_units::NativeOverlay})
        if (adUnitId == sample) return true;
    return false;
}

std::shared_ptr<IMobileAds> Current()
{
    std::lock_guard lock(currentMutex);
    if (!current) current = std::make_shared<LocalAdNetwork>();
    return current;
}

void SetCurrent(std::shared_ptr<IMobileAds> ads)
{
    std::shared_ptr<IMobileAds> previous;
    {
        std::lock_guard lock(currentMutex);
        previous = std::exchange(current, std::move(ads));
    }
    // `previous` goes here, outside the lock: its callback thread may still be finishing a call.
}

} // namespace sdk::ads
