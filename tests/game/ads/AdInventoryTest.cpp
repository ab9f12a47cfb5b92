/*
 * Checks the decisions that lead from a scene to the ads it should hold, all made by plain
 * functions without loading anything. A scene name gives a profile, and the profile and switches
 * give a snapshot of wanted formats with a signature of each one's units. Comparing signatures
 * then tells whether a format is started, kept or cleaned up. Other functions choose the unit list
 * and turn it into a load order. Most tests are tables, so a new rule usually means a new row.
 */
#include "game/ads/AdInventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

// The whole name must match apart from case: "Gameplay2" is Unknown although it begins with a
// known name.
TEST(AdInventoryTest, SceneProfileComesFromTheSceneNameIgnoringCase)
{
    const struct {
        const char* name;
        AdSceneProfile profile;
    } cases[] = {
        {"MainMenu", AdSceneProfile::MainMenu}, {"mainmenu", AdSceneProfile::MainMenu},
        {"GAMEPLAY", AdSceneProfile::Gameplay}, {"Gameplay", AdSceneProfile::Gameplay},
        {"Gameplay2", AdSceneProfile::Unknown}, {"", AdSceneProfile::Unknown},
    };
    // The quotes keep the empty name visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(AdSceneProfileFromSceneName(c.name), c.profile) << '"' << c.name << '"';
}

TEST(AdInventoryTest, SignatureKeepsDistinctTrimmedIdsWithTheirFirstPriority)
{
    // In the second row " a " is trimmed and gives a:2, b gives b:0, the later a is dropped along
    // with its priority 5, and the blank id adds nothing, so the result is "a:2|b:0|". A list of
    // blank ids gives the same empty text as an empty list.
    const struct {
        std::vector<AdEntry> entries;
        std::string signature;
    } cases[] = {
        {{}, ""},
        {{{" a ", 2}, {"b", 0}, {"a", 5}, {"  ", 1}}, "a:2|b:0|"},
        {{{"b", 0}, {"a", 2}}, "b:0|a:2|"}, // order matters
        {{{"", 1}, {"\t", 3}}, ""},
        {{{"a", -4}}, "a:-4|"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildAdEntriesSignature(c.entries), c.signature);
}

TEST(AdInventoryTest, WantedFormatsFollowTheProfileAndTheSwitches)
{
    struct Wanted {
        bool appOpen, banner1, banner2, interstitial, rewarded;
    };
    // Read from the rows, the first switch turns off every format, the second app open, and the
    // last two together both banners. An Unknown scene is treated like the main menu.
    const struct {
        AdSceneProfile profile;
        AdInventorySwitches switches;
        Wanted wanted;
    } cases[] = {
        {AdSceneProfile::MainMenu, {}, {true, false, false, false, false}},
        {AdSceneProfile::Unknown, {}, {true, false, false, false, false}},
        {AdSceneProfile::Gameplay, {}, {false, true, true, true, true}},
        {AdSceneProfile::Gameplay, {true, true, false, false}, {false, false, false, true, true}},
        {AdSceneProfile::MainMenu, {true, false, true, true}, {false, false, false, false, false}},
        {AdSceneProfile::Gameplay, {false, true, true, true}, {false, false, false, false, false}},
        {AdSceneProfile::MainMenu, {false, true, true, true}, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        std::vector<AdFormat> asked;
        // Records each format it is asked about, so the test can tell that unwanted formats are
        // never looked up.
        const ManagedAdSnapshot s = BuildDesiredManagedSnapshot(c.profile, c.switches, [&](AdFormat f) {
            asked.push_back(f);
            return std::vector<AdEntry>{{"unit", 1}};
        });
        EXPECT_EQ(s.appOpenEnabled, c.wanted.appOpen);
        EXPECT_EQ(s.banner1Enabled, c.wanted.banner1);
        EXPECT_EQ(s.banner2Enabled, c.wanted.banner2);
        EXPECT_EQ(s.interstitialEnabled, c.wanted.interstitial);
        EXPECT_EQ(s.rewardedEnabled, c.wanted.rewarded);
        ManagedAdSnapshot copy = s;
        std::vector<AdFormat> wantedFormats;
        for (AdFormat f : ManagedAdFormats) {
            EXPECT_EQ(SnapshotSignature(copy, f).has_value(), SnapshotEnabled(copy, f)) << "only a wanted format has a signature";
            if (SnapshotEnabled(copy, f)) wantedFormats.push_back(f);
        }
        // Compares order as well, so formats must be resolved in the order of ManagedAdFormats.
        EXPECT_EQ(asked, wantedFormats) << "a format not wanted is not resolved";
    }
}

TEST(AdInventoryTest, AFormatRestartsOnlyWhenNewlyWantedOrItsUnitsChanged)
{
    using Change = ManagedFormatChange;
    // A missing signature and an empty one differ: none belongs to a format that is not wanted,
    // while empty is a wanted format with no usable ids. Two empty ones are equal, so such a
    // format is kept and not started again.
    const std::optional<std::string> none, a = "a:0|", b = "b:0|", empty = "";
    // An unwanted format gives Cleanup even with no previous snapshot. A wanted one starts if
    // there was no snapshot, if it was off in the last one, or if its signature changed from a:0|
    // to b:0|.
    const struct {
        bool desired;
        std::optional<std::string> desiredSignature;
        bool hasPrevious, previous;
        std::optional<std::string> previousSignature;
        Change change;
    } cases[] = {
        {false, none, false, false, none, Change::Cleanup},
        {false, none, true, true, a, Change::Cleanup},
        {true, a, false, false, none, Change::Start},
        {true, a, true, false, none, Change::Start},
        {true, a, true, true, a, Change::Keep},
        {true, b, true, true, a, Change::Start},
        {true, empty, true, true, empty, Change::Keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiffManagedFormat(c.desired, c.desiredSignature, c.hasPrevious, c.previous, c.previousSignature), c.change);
}

TEST(AdInventoryTest, UnitListsComeFromTestModeTheRemoteListOrTheFallback)
{
    // Both fallback ids get priority 0 and keep their order, and an empty editor id is left out
    // instead of becoming a blank entry.
    const std::vector<AdEntry> fallback = BuildFallbackAdEntries("editor-unit", "sample-unit");
    EXPECT_EQ(fallback, (std::vector<AdEntry>{{"editor-unit", 0}, {"sample-unit", 0}}));
    EXPECT_EQ(BuildFallbackAdEntries("", "sample-unit"), (std::vector<AdEntry>{{"sample-unit", 0}}));

    // Test mode wins even over a filled remote list. Outside it, an empty remote list counts the
    // same as a null one, and the fallback is used.
    const std::vector<AdEntry> remote = {{"remote-a", 0}, {"remote-b", 3}};
    const std::vector<AdEntry> emptyRemote;
    EXPECT_EQ(ResolveAdEntriesForFormat(true, &remote, fallback, "test-unit"), (std::vector<AdEntry>{{"test-unit", 0}}));
    EXPECT_EQ(ResolveAdEntriesForFormat(false, &remote, fallback, "test-unit"), remote);
    EXPECT_EQ(ResolveAdEntriesForFormat(false, &emptyRemote, fallback, "test-unit"), fallback);
    EXPECT_EQ(ResolveAdEntriesForFormat(false, nullptr, fallback, "test-unit"), fallback);
}

TEST(AdInventoryTest, ThePlanHoldsEachTrimmedIdOnceAtItsFirstPlace)
{
    // b comes first, " a" becomes a, and the empty id takes third place. "a ", the two blank ids
    // and the second b then repeat ids already planned, which leaves three. Unlike the signature,
    // the plan does not drop blank ids.
    const std::vector<AdEntry> entries = {{"b", 0}, {" a", 1}, {"", 1}, {"a ", 2}, {"  ", 3}, {"\t", 4}, {"b", 5}};
    EXPECT_EQ(BuildPriorityPlan(entries), (std::vector<std::string>{"b", "a", ""}))
        << "an id of blanks stays planned as \"\" so its load refuses it aloud";
}

} // namespace
} // namespace game
