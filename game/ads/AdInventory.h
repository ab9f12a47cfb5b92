#pragma once
// Which formats the ad manager keeps loaded, and from which units: the scene profile, the wanted
// snapshot with one signature per format, the unit lists (test mode, remote list, fallback) and the
// priority plan a format loads in. Plain functions: the ad manager feeds them its switches.

#include "game/ads/AdFormats.h"
#include "game/core/AdUnitLists.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class AdSceneProfile : std::int32_t { Unknown = 0, MainMenu = 1, Gameplay = 2 };

// "MainMenu" and "Gameplay", ignoring case; any other name is Unknown, which loads as the menu does.
AdSceneProfile AdSceneProfileFromSceneName(std::string_view sceneName);

// The formats the inventory starts and cleans up, each wanted or not with its unit list's signature.
struct ManagedAdSnapshot {
    bool appOpenEnabled = false;
    bool banner1Enabled = false;
    bool banner2Enabled = false;
    bool interstitialEnabled = false;
    bool rewardedEnabled = false;
    std::optional<std::string> appOpenSignature; // none while the format is not wanted
    std::optional<std::string> banner1Signature;
    std::optional<std::string> banner2Signature;
    std::optional<std::string> interstitialSignature;
    std::optional<std::string> rewardedSignature;
    bool operator==(const ManagedAdSnapshot&) const = default;
};

// The managed formats in the order a refresh applies them.
inline constexpr std::array<AdFormat, 5> ManagedAdFormats = {AdFormat::AppOpen, AdFormat::Banner, AdFormat::Banner2,
                                                            AdFormat::Interstitial, AdFormat::Rewarded};

// The snapshot's flag and signature of a managed format (Banner2 is the second banner).
bool& SnapshotEnabled(ManagedAdSnapshot& snapshot, AdFormat format);
std::optional<std::string>& SnapshotSignature(ManagedAdSnapshot& snapshot, AdFormat format);

// What the remote configuration says about the managed formats; every switch on without it.
struct AdInventorySwitches {
    bool adsEnabled = true;
    bool appOpen = true;
    bool smartBanner1 = true;
    bool smartBanner2 = true;
};

// The wanted snapshot; `unitsOf` is asked only for the formats that are wanted, in the apply order.
ManagedAdSnapshot BuildDesiredManagedSnapshot(AdSceneProfile profile, const AdInventorySwitches& switches,
                                              const std::function<std::vector<AdEntry>(AdFormat)>& unitsOf);

enum class ManagedFormatChange { Keep, Start, Cleanup };

// A format not wanted is cleaned up at every refresh; a wanted one starts when it was not wanted in
// the last applied snapshot (or none was applied) or when its signature changed.
ManagedFormatChange DiffManagedFormat(bool desiredEnabled, const std::optional<std::string>& desiredSignature,
                                      bool hasPrevious, bool previousEnabled,
                                      const std::optional<std::string>& previousSignature);

// Distinct trimmed ids with the priority of their first place, "id:priority|" each: a change of id,
// order or first priority changes it; blanks around an id and later duplicates do not.
std::string BuildAdEntriesSignature(const std::vector<AdEntry>& entries);

// The editor's unit id first when set, then always the format's sample unit.
std::vector<AdEntry> BuildFallbackAdEntries(std::string_view editorUnitId, std::string_view sampleUnitId);

// Test mode: the sample unit alone; else the remote list when the configuration is ready and gives
// one (`remote` null otherwise); else the fallback list.
std::vector<AdEntry> ResolveAdEntriesForFormat(bool testMode, const std::vector<AdEntry>* remote,
                                               const std::vector<AdEntry>& fallback, std::string_view testUnitId);

// The ids a format loads, in list order: trimmed, each once at its first place. An id of blanks
// only stays as "" so the load refuses it aloud.
std::vector<std::string> BuildPriorityPlan(const std::vector<AdEntry>& entries);

// The platform's sample unit of a format (the banner family shares the banner's).
std::string_view SampleUnitId(AdFormat format);

} // namespace game
