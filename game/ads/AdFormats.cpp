/*
 * Holds the constant table of per-format texts and settings, and the helpers that treat the stored
 * ad variants alike. The lookup indexes the table by the enum value, while the two object helpers
 * visit the variant and pick their branch at compile time from the type it holds. A line-building
 * helper joins text parts.
 */
#include "game/ads/AdFormats.h"

#include <cstddef>

namespace game {
namespace {

// One row per format, in enum order, with fields in the order AdFormatTraits declares them.
// Several neighbouring fields are string views, so swapping two of them would still compile and
// only show up in wrong texts or keys.
constexpr std::array<AdFormatTraits, 7> TraitsTable = {{
    {AdFormat::Banner, "Banner", "Banner", "banner", "banner", "Banner", "banner", 5.0f, true, "Banner",
     "QMT: No banner available to show. Triggered on-demand banner reload."},
    {AdFormat::Banner2, "Banner2", "Banner2", "banner2", "banner2", "Banner2", "banner2", 5.0f, true, "Banner",
     "QMT: No banner2 available to show. Triggered on-demand banner2 reload."},
    {AdFormat::RectBanner, "Rect banner", "RectBanner", "rect banner", "rectbanner", "RectBanner", "rectbanner", 5.0f,
     true, "RectBanner", "QMT: No rect banner available yet. Triggered on-demand rect banner reload."},
    {AdFormat::Interstitial, "Interstitial", "Interstitial", "interstitial", "interstitial", "Interstitial",
     "interstitial", 5.0f, false, "Interstitial", "QMT: No interstitial available to show"},
    {AdFormat::Rewarded, "Rewarded", "Rewarded", "rewarded", "rewarded", "Rewarded", "rewarded", 10.0f, false,
     "Rewarded", "QMT: No rewarded ad available to show"},
    {AdFormat::AppOpen, "App open", "App open", "app open", "appopen", "AppOpen", "appopen", 10.0f, false, "App open",
     "QMT: No app open ad available to show"},
    {AdFormat::NativeOverlay, "Native overlay", "Native Overlay", "native overlay", "nativeoverlay", "NativeOverlay",
     "nativeoverlay", 10.0f, false, "Native Overlay",
     "QMT: No native overlay available yet. Triggered on-demand native overlay reload."},
}};

// Checked at compile time because Traits does no search: a row out of order would give one format
// another's texts and retry delay without any error.
static_assert([] {
    for (std::size_t i = 0; i < TraitsTable.size(); ++i)
        if (TraitsTable[i].format != AllAdFormats[i]) return false;
    return true;
}(), "the traits table follows AllAdFormats");

} // namespace

// The reference points into a constant static table, so callers may keep it.
const AdFormatTraits& Traits(AdFormat format) { return TraitsTable[static_cast<std::size_t>(format)]; }

sdk::ads::IFullScreenAd* FullScreenAdOf(const AdObject& ad)
{
    return std::visit(
        [](const auto& object) -> sdk::ads::IFullScreenAd* {
            using T = std::decay_t<decltype(object)>;
            // Decided per held type: pointers that convert to the full-screen interface are
            // returned, anything else gives nullptr. The raw pointer owns nothing, so it lasts
            // only as long as some shared pointer keeps the object.
            if constexpr (std::is_convertible_v<T, std::shared_ptr<sdk::ads::IFullScreenAd>>) return object.get();
            else return nullptr;
        },
        ad);
}

void DestroyAdObject(const AdObject& ad)
{
    std::visit(
        [](const auto& object) {
            using T = std::decay_t<decltype(object)>;
            // The empty alternative has no members to call, so its branch must be compiled out. A
            // typed alternative may still hold a null pointer, which the next check catches.
            if constexpr (!std::is_same_v<T, std::monostate>) {
                if (!object) return;
                if constexpr (std::is_same_v<T, std::shared_ptr<sdk::ads::IBannerView>>) object->Hide();
                object->Destroy();
            }
        },
        ad);
}

std::string JoinText(std::initializer_list<std::string_view> parts)
{
    // The total length is summed first, so the text is allocated at most once.
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts) text.append(part);
    return text;
}

} // namespace game
