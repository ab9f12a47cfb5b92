/*
 * Checks which character ids a squad selection accepts, keeps and drops, and how often it
 * announces a change. An id comes in through TryAdd or through the initial ids, and it must be
 * new, selectable and within the size limit. The selection also follows the unlock component it
 * was configured with and drops ids that stop qualifying when that component changes.
 * SelectionNotices counts the announcements, which lets the tests show that a refusal stays silent
 * and that several ids leaving together count once.
 */
#include "game/squad/SquadSelectionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SquadFixture.h"

namespace game {
namespace {

using testkit::Names;

// Counts the change notices of one selection component.
struct SelectionNotices {
    SquadSelectionManager* source;
    int count = 0;
    explicit SelectionNotices(SquadSelectionManager& s) : source(&s)
    {
        source->OnSelectionChanged.Add<&SelectionNotices::Heard>(this);
    }
    // The subscription holds this object's address, so it must end before the object does. The
    // selection may have been destroyed first, in which case there is nothing left to unsubscribe
    // from.
    ~SelectionNotices()
    {
        if (engine::IsAlive(source)) source->OnSelectionChanged.Remove<&SelectionNotices::Heard>(this);
    }
    // A copy would not be subscribed itself, since the event knows only the first object's
    // address, so copying is ruled out.
    SelectionNotices(const SelectionNotices&) = delete;
    SelectionNotices& operator=(const SelectionNotices&) = delete;
    void Heard() { ++count; }
};

class SquadSelectionManagerTest : public testkit::SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        AddCharacter("a");
        AddCharacter("b");
        AddCharacter("c");
        AddCharacter("d");
        AddCharacter("locked", 7, 0);
        AddCharacter("noTemplate", 1, 0, /*withTemplate=*/false); // a starter, unlocked, but not selectable
    }

    // An unlock component and a selection configured with it before either is enabled, as the roster does.
    SquadSelectionManager& CreateSelection(int32_t maxSquadSize = 3, std::vector<std::string> initialIds = {},
                                           bool withUnlock = true)
    {
        SquadSelectionManager* selection = nullptr;
        world->CreateObject("Selection", nullptr, [&](engine::GameObject& o) {
            PlayerUnlockManager* unlock = nullptr;
            if (withUnlock) {
                unlock = &o.AddComponent<PlayerUnlockManager>();
                // The catalogue goes in before Configure and before the first enabling, because
                // the initial ids are tried at that enabling and are judged by what is unlocked by
                // then.
                unlock->SetPlayerConfigs(&catalogue);
                unlockComponent = unlock;
            }
            selection = &o.AddComponent<SquadSelectionManager>();
            selection->maxSquadSize = maxSquadSize;
            selection->initialSelectionIds = std::move(initialIds);
            selection->Configure(unlock, &catalogue);
        });
        return *selection;
    }

    // Set by CreateSelection only when it adds an unlock component, so it stays null in tests that
    // pass withUnlock as false.
    PlayerUnlockManager* unlockComponent = nullptr;
};

// The cases share one selection and depend on their order: b is taken once, a and d fill the limit
// of three, and c is then refused although it is selectable.
TEST_F(SquadSelectionManagerTest, TryAddTakesOnlyNewSelectableIdsWhileThereIsRoom)
{
    SquadSelectionManager& selection = CreateSelection();
    SelectionNotices heard(selection);
    struct Case {
        const char* id;
        bool added;
    };
    const Case cases[] = {
        {"", false},           {"locked", false}, {"nobody", false}, {"noTemplate", false}, {"b", true},
        {"b", false /*dup*/},  {"a", true},       {"d", true},       {"c", false /*full*/},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(selection.TryAdd(c.id), c.added);
        if (c.added) ++added;
        // Compared after each case, so a refusal that announced something would show up at the id
        // that caused it.
        EXPECT_EQ(heard.count, added);
    }
    EXPECT_EQ(selection.SelectedIds(), (Names{"b", "a", "d"}));
    EXPECT_EQ(IdsOf(selection.GetSelectedPlayers()), (Names{"b", "a", "d"}));
}

TEST_F(SquadSelectionManagerTest, ASizeBelowOneCountsAsOne)
{
    for (int32_t size : {0, -4}) {
        SCOPED_TRACE(size);
        // Each size gets its own world, so the a accepted for size 0 does not take up the only
        // place for size -4.
        FreshWorld();
        SquadSelectionManager& selection = CreateSelection(size);
        EXPECT_EQ(selection.MaxSquadSize(), 1);
        EXPECT_TRUE(selection.TryAdd("a"));
        EXPECT_FALSE(selection.TryAdd("b"));
    }
}

TEST_F(SquadSelectionManagerTest, RemoveNeverTakesTheLastId)
{
    SquadSelectionManager& selection = CreateSelection();
    selection.TryAdd("a");
    SelectionNotices heard(selection);

    EXPECT_FALSE(selection.Remove("a")); // the only one
    EXPECT_EQ(heard.count, 0);
    selection.TryAdd("b");
    EXPECT_FALSE(selection.Remove(""));
    EXPECT_FALSE(selection.Remove("c")); // not selected
    // The single notice comes from adding b; the three refused removals add none.
    EXPECT_EQ(heard.count, 1);
    EXPECT_TRUE(selection.Remove("a"));
    EXPECT_EQ(heard.count, 2);
    EXPECT_EQ(selection.SelectedIds(), (Names{"b"}));
}

// The count runs 0 for clearing an empty selection, 1 for the first a, still 1 after the
// suppressed clear, 2 for the second a and 3 for the plain clear.
TEST_F(SquadSelectionManagerTest, ClearingAnnouncesOnlyARealChangeThatIsNotSuppressed)
{
    SquadSelectionManager& selection = CreateSelection();
    SelectionNotices heard(selection);
    selection.ClearSelection(); // already empty
    EXPECT_EQ(heard.count, 0);
    selection.TryAdd("a");
    selection.ClearSelection(true);
    EXPECT_EQ(heard.count, 1);
    EXPECT_TRUE(selection.SelectedIds().empty());
    selection.TryAdd("a");
    selection.ClearSelection();
    EXPECT_EQ(heard.count, 3);
}

// With no unlock component, being in the catalogue is the only condition, so even the character
// without a template is accepted.
TEST_F(SquadSelectionManagerTest, WithoutAnUnlockComponentEveryCatalogueCharacterIsSelectable)
{
    SquadSelectionManager& selection = CreateSelection(3, {}, /*withUnlock=*/false);
    EXPECT_TRUE(selection.TryAdd("locked"));
    EXPECT_TRUE(selection.TryAdd("noTemplate"));
    EXPECT_FALSE(selection.TryAdd("nobody"));
}

// Refused ids are skipped without ending the list, so a still gets in after locked and nobody. The
// selection is emptied before the toggle because a second attempt would then bring b and a back.
TEST_F(SquadSelectionManagerTest, InitialIdsAreTriedOnceAtTheFirstEnabling)
{
    SquadSelectionManager& selection = CreateSelection(3, {"b", "locked", "nobody", "a"});
    EXPECT_EQ(selection.SelectedIds(), (Names{"b", "a"}));

    selection.ClearSelection(true);
    selection.SetEnabled(false);
    selection.SetEnabled(true);
    EXPECT_TRUE(selection.SelectedIds().empty());
}

TEST_F(SquadSelectionManagerTest, InitialIdsOfAnUnconfiguredSelectionAreRefused)
{
    // Configure is not called, so at the enabling there is no catalogue in which a could be found.
    SquadSelectionManager* selection = world->CreateObject("Selection", nullptr, [](engine::GameObject& o) {
        o.AddComponent<SquadSelectionManager>().initialSelectionIds = {"a"};
    }).GetComponent<SquadSelectionManager>();
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->SelectedIds().empty());
}

TEST_F(SquadSelectionManagerTest, AnUnlockChangeDropsIdsThatNoLongerQualifyAndAnnouncesItOnce)
{
    SquadSelectionManager& selection = CreateSelection();
    selection.TryAdd("a");
    selection.TryAdd("c");
    selection.TryAdd("b");
    SelectionNotices heard(selection);

    // A rebuild that drops nothing announces nothing.
    unlockComponent->UnlockByLevel(7);
    EXPECT_EQ(heard.count, 0);

    // A catalogue without a and b: both leave the selection in one change.
    PlayerConfigs smaller;
    // The character is copied into the smaller catalogue, which therefore does not depend on the
    // fixture's one.
    smaller.characters.push_back(*Character("c"));
    unlockComponent->SetPlayerConfigs(&smaller);
    EXPECT_EQ(selection.SelectedIds(), (Names{"c"}));
    EXPECT_EQ(heard.count, 1);
    unlockComponent->SetPlayerConfigs(nullptr); // leaves before `smaller` goes out of scope
    // Remove refuses to take the last id, but an unlock change may leave the selection empty.
    EXPECT_TRUE(selection.SelectedIds().empty());
    EXPECT_EQ(heard.count, 2);
}

TEST_F(SquadSelectionManagerTest, ConfigureMovesTheSubscriptionAndDisablingDropsIt)
{
    SquadSelectionManager& selection = CreateSelection();
    selection.TryAdd("a");
    PlayerUnlockManager& first = *unlockComponent;
    auto& second = world->CreateObject("Other").AddComponent<PlayerUnlockManager>();
    second.SetPlayerConfigs(&catalogue);

    // Configuring again must end the subscription to the first component. If it were kept, the
    // empty catalogue given to that component next would drop a.
    selection.Configure(&second, &catalogue);
    SelectionNotices heard(selection);
    PlayerConfigs none;
    first.SetPlayerConfigs(&none); // no longer followed
    EXPECT_EQ(selection.SelectedIds(), (Names{"a"}));

    // The same empty catalogue now goes to the component that is followed, so only the disabling
    // can explain why a stays selected.
    selection.SetEnabled(false);
    second.SetPlayerConfigs(&none); // the subscription went with the disabling
    EXPECT_EQ(selection.SelectedIds(), (Names{"a"}));
    EXPECT_EQ(heard.count, 0);
    // Both components still point at the local catalogue, which ends with this test body while the
    // world lives on, so they are detached first.
    first.SetPlayerConfigs(nullptr);
    second.SetPlayerConfigs(nullptr);
}

} // namespace
} // namespace game
