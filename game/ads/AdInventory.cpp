/*
 * Decides which ad formats a scene should have and which units each one loads. The scene profile
 * and switches give a snapshot with a signature per wanted format, and comparing it with the last
 * applied one tells whether to keep, start or clean up a format. The other functions choose a unit
 * list and turn it into load order. No state is kept between calls.
 */
#include "game/ads/AdInventory.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace game {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: tolower is undefined for negative values, which a plain char
               // can hold.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns a view into the caller's text, so it is valid only while that text lives.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

AdSceneProfile AdSceneProfileFromSceneName(std::string_view sceneName)
{
    if (EqualsIgnoringCase(sceneName, "MainMenu")) return AdSceneProfile::MainMenu;
    if (EqualsIgnoringCase(sceneName, "Gameplay")) return AdSceneProfile::Gameplay;
    return AdSceneProfile::Unknown;
}

// Returns a reference, so the same function serves to read and to write the flag. Rewarded is
// reached through the default branch, so callers should pass only formats from ManagedAdFormats.
bool& SnapshotEnabled(ManagedAdSnapshot& snapshot, AdFormat format)
{
    switch (format) {
    case AdFormat::AppOpen: return snapshot.appOpenEnabled;
    case AdFormat::Banner: return snapshot.banner1Enabled;
    case AdFormat::Banner2: return snapshot.banner2Enabled;
    case AdFormat::Interstitial: return snapshot.interstitialEnabled;
    default: return snapshot.rewardedEnabled;
    }
}

// Must pair formats with fields exactly as SnapshotEnabled does, or a flag would be judged by
// another format's signature.
std::optional<std::string>& SnapshotSignature(ManagedAdSnapshot& snapshot, AdFormat format)
{
    switch (format) {
    case AdFormat::AppOpen: return snapshot.appOpenSignature;
    case AdFormat::Banner: return snapshot.banner1Signature;
    case AdFormat::Banner2: return snapshot.banner2Signature;
    case AdFormat::Interstitial: return snapshot.interstitialSignature;
    default: return snapshot.rewardedSignature;
    }
}

ManagedAdSnapshot BuildDesiredManagedSnapshot(AdSceneProfile profile, const AdInventorySwitches& switches,
                                              const std::function<std::vector<AdEntry>(AdFormat)>& unitsOf)
{
    const bool ads = switches.adsEnabled;
    const bool gameplay = profile == AdSceneProfile::Gameplay;
    ManagedAdSnapshot desired;
    // App open is the reverse of the other four: wanted outside gameplay, while they are wanted
    // only in it. Entering gameplay therefore turns app open off and the others on, as far as the
    // switches allow.
    desired.appOpenEnabled = ads && switches.appOpen && !gameplay;
    desired.banner1Enabled = ads && gameplay && switches.smartBanner1;
    desired.banner2Enabled = ads && gameplay && switches.smartBanner2;
    desired.interstitialEnabled = ads && gameplay;
    desired.rewardedEnabled = ads && gameplay;
    // Runs after all flags are set, since they decide which formats get a signature. The rest keep
    // an empty optional.
    for (AdFormat format : ManagedAdFormats)
        if (SnapshotEnabled(desired, format)) SnapshotSignature(desired, format) = BuildAdEntriesSignature(unitsOf(format));
    return desired;
}

ManagedFormatChange DiffManagedFormat(bool desiredEnabled, const std::optional<std::string>& desiredSignature,
                                      bool hasPrevious, bool previousEnabled,
                                      const std::optional<std::string>& previousSignature)
{
    // Tested first, so an unwanted format is cleaned up whatever the previous snapshot says.
    // Signatures are compared only when the format was wanted both before and now.
    if (!desiredEnabled) return ManagedFormatChange::Cleanup;
    if (!hasPrevious || !previousEnabled) return ManagedFormatChange::Start;
    return desiredSignature == previousSignature ? ManagedFormatChange::Keep : ManagedFormatChange::Start;
}

std::string BuildAdEntriesSignature(const std::vector<AdEntry>& entries)
{
    std::string signature;
    signature.reserve(entries.size() * 24);
    // The views point into the ids of the entries, which outlive this set, so no id is copied to
    // find duplicates.
    std::unordered_set<std::string_view> seen;
    for (const AdEntry& entry : entries) {
        const std::string_view id = Trim(entry.id);
        // Entries " a " with priority 1, "b" with 2 and "a" with 3 give "a:1|b:2|"; the third is
        // dropped with its priority.
        if (id.empty() || !seen.insert(id).second) continue;
        signature.append(id).append(":").append(std::to_string(entry.priority)).append("|");
    }
    return signature;
}

std::vector<AdEntry> BuildFallbackAdEntries(std::string_view editorUnitId, std::string_view sampleUnitId)
{
    std::vector<AdEntry> entries;
    if (!editorUnitId.empty()) entries.push_back({std::string(editorUnitId), 0});
    entries.push_back({std::string(sampleUnitId), 0});
    return entries;
}

std::vector<AdEntry> ResolveAdEntriesForFormat(bool testMode, const std::vector<AdEntry>* remote,
                                               const std::vector<AdEntry>& fallback, std::string_view testUnitId)
{
    // Comes before the remote list, so test mode never loads a configured unit.
    if (testMode) return {{std::string(testUnitId), 0}};
    // A null list and an empty one are treated alike: both lead to the fallback.
    if (remote != nullptr && !remote->empty()) return *remote;
    return fallback;
}

std::vector<std::string> BuildPriorityPlan(const std::vector<AdEntry>& entries)
{
    std::vector<std::string> plan;
    for (const AdEntry& entry : entries) {
        if (entry.id.empty()) continue;
        std::string id(Trim(entry.id));
        // Ids are compared after trimming, and the list order alone decides the plan: "b", " a ",
        // "b" gives b, a. Priority numbers are not used for sorting.
        if (std::find(plan.begin(), plan.end(), id) == plan.end()) plan.push_back(std::move(id));
    }
    return plan;
}

std::string_view SampleUnitId(AdFormat format)
{
    namespace units = sdk::ads::sample_units;
    switch (format) {
    case AdFormat::Interstitial: return units::Interstitial;
    case AdFormat::Rewarded: return units::Rewarded;
    case AdFormat::AppOpen: return units::AppOpen;
    case AdFormat::NativeOverlay: return units::NativeOverlay;
    // Banner, Banner2 and RectBanner all end here, and a format added without its own case would
    // get the banner unit too.
    default: return units::Banner;
    }
}

} // namespace game
