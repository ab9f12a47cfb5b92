/*
 * Runs the squad manager on a small catalogue and checks which ids end up selected, stored and
 * spawned. Characters and stored keys must be in place before CreateRoster, because creation reads
 * them, cleans the selection and writes it back. RosterInScene also hands over a spawner, after
 * which a changed selection shows at once in its active players. Grants add characters beyond the
 * selection, and the level events decide whether they are carried over. Build counts and
 * outstanding asset handles show that refused or repeated calls spawn nothing.
 */
#include "game/squad/PlayerSquadManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SquadFixture.h"
#include "engine/platform/Prefs.h"
#include "game/core/EconomyManager.h"

namespace game {
namespace {

using testkit::Names;
using testkit::Roster;
using testkit::RosterOptions;

class PlayerSquadManagerTest : public testkit::SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        UseLineLayouts();
        // Loads finish inside the call that asks for them, so the tests can read the spawned
        // members without running a frame.
        Assets().SetCompleteInsideCall(true);
    }

    static void StoreSelection(const std::string& value)
    {
        engine::Prefs::Default().SetString(PlayerSquadManager::SelectionKey, value);
    }

    // A roster in a gameplay scene: the spawner (no start delay) is handed over and has spawned.
    Roster RosterInScene(const RosterOptions& options = {})
    {
        Roster r = CreateRoster(options);
        spawner = &CreateSpawner({}, 10, 0);
        r.squad->SetSpawner(spawner);
        return r;
    }

    // Needs a living spawner; a test that destroys it must assign a new one before asking again.
    Names Squad() const { return NamesOf(spawner->ActivePlayers()); }

    // Set by RosterInScene. It stays null in tests that use CreateRoster alone, where Squad()
    // would dereference a null pointer.
    SquadPlayerSpawner* spawner = nullptr;
};

// ---- creation and the stored keys ----

TEST_F(PlayerSquadManagerTest, AFirstRunUnlocksSelectsAndStoresTheStarters)
{
    AddCharacter("a");
    AddCharacter("b");
    AddCharacter("c");
    AddCharacter("d");
    AddCharacter("forSale", 1, 500);
    Roster r = CreateRoster();

    // All four free characters of level 1 are unlocked, but the squad takes the first three. The
    // price of 500 keeps "forSale" out of both lists.
    EXPECT_EQ(StoredOnDisk(GlobalConstants::PrefsUnlockedPlayerIds), "a,b,c,d");
    EXPECT_EQ(r.squad->GetCurrentSelectionIds(), (Names{"a", "b", "c"}));
    EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), "a,b,c");
    EXPECT_EQ(PlayerSquadManager::Instance(), r.squad);
    // The roster has to outlive a change of scene, unlike the spawners it is given.
    EXPECT_TRUE(world->IsKeptOnLoad(r.squad->gameObject()));
}

TEST_F(PlayerSquadManagerTest, TheStoredSelectionIsCleanedAndWrittenBackAtCreation)
{
    AddCharacter("a");
    AddCharacter("b");
    AddCharacter("c");
    AddCharacter("d");
    AddCharacter("locked", 5, 0);
    struct Case {
        const char* stored;
        Names selected;
    };
    const Case cases[] = {
        {"a,,b", {"a", "b"}},
        {" a,b", {"b"}},              // pieces are not trimmed
        {"d,c,b,a", {"d", "c", "b"}}, // longer than the squad
        {"zzz,locked,b,b", {"b"}},    // unknown, locked and duplicate ids
        {",,,", {"a", "b", "c"}},     // nothing usable: the default selection
        {"", {"a", "b", "c"}},        // an empty value counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A manager that is still alive would make the next one destroy itself, so each case needs
        // an empty World before its roster.
        FreshWorld();
        // Has to come before CreateRoster, since the stored value is read at creation.
        StoreSelection(c.stored);
        Roster r = CreateRoster();
        EXPECT_EQ(r.squad->GetCurrentSelectionIds(), c.selected);
        // The cleaned list replaces the stored text: " a,b" leaves "b" on disk, and "d,c,b,a"
        // leaves "d,c,b".
        EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), JoinIds(c.selected));
    }
}

TEST_F(PlayerSquadManagerTest, ASecondRosterDestroysItsOwnObject)
{
    AddCharacter("a");
    Roster first = CreateRoster();
    Roster second = CreateRoster({}, "Second");
    // Turns empty once the component is gone, while the raw pointer in second would dangle after
    // the Step.
    engine::Ref<PlayerSquadManager> secondRef(second.squad);
    // Destruction is only marked at first and carried out by the Step, so the object can still be
    // asked here.
    EXPECT_TRUE(second.squad->gameObject().IsBeingDestroyed());
    Step();
    EXPECT_FALSE(secondRef);
    // The second manager's end must not clear an instance that belongs to the first.
    EXPECT_EQ(PlayerSquadManager::Instance(), first.squad);

    world->Destroy(first.squad->gameObject());
    Step();
    EXPECT_EQ(PlayerSquadManager::Instance(), nullptr);
}

TEST_F(PlayerSquadManagerTest, ASizeOfZeroBehavesAsOne)
{
    AddCharacter("a");
    AddCharacter("b");
    RosterOptions options;
    options.maxSquadSize = 0;
    Roster r = CreateRoster(options);
    EXPECT_EQ(r.squad->GetMaxSquadSize(), 1);
    // The one place goes to "a", the first starter, which leaves no room for "b" below.
    EXPECT_EQ(r.squad->GetCurrentSelectionIds(), (Names{"a"}));
    EXPECT_FALSE(r.squad->TryAddToSquad("b"));
}

TEST_F(PlayerSquadManagerTest, MissingPartsGiveNeutralAnswersAndLogNothing)
{
    AddCharacter("a");
    AddCharacter("forSale", 3, 100);
    RosterOptions bare;
    bare.withUnlock = false;
    bare.withSelection = false;
    bare.withCatalogue = false;
    Roster r = CreateRoster(bare);
    PlayerSquadManager& squad = *r.squad;

    EXPECT_EQ(squad.SelectionManager(), nullptr);
    EXPECT_EQ(squad.UnlockManager(), nullptr);
    EXPECT_TRUE(squad.GetAllPlayers().empty());
    EXPECT_TRUE(squad.GetUnlockedPlayers().empty());
    EXPECT_TRUE(squad.GetLockedPlayers().empty());
    EXPECT_TRUE(squad.GetCurrentSelectionIds().empty());
    // Without a selection component the size falls back to 1, not 0.
    EXPECT_EQ(squad.GetMaxSquadSize(), 1);
    EXPECT_FALSE(squad.TryAddToSquad("a"));
    EXPECT_FALSE(squad.RemoveFromSquad("a"));
    EXPECT_FALSE(squad.TryPurchaseCharacter("forSale"));
    EXPECT_FALSE(squad.IsUnlocked("a"));
    EXPECT_FALSE(squad.IsInCurrentSquad("a"));
    EXPECT_EQ(squad.FindPlayer("a"), nullptr);
    squad.RefreshSquad(); // no spawner: nothing
    EXPECT_TRUE(logLines.empty());
    // "<absent>" means the key was never written, which differs from a stored empty selection.
    EXPECT_EQ(Stored(PlayerSquadManager::SelectionKey), "<absent>");

    // With a catalogue but still no unlock component, every character counts as locked.
    FreshWorld();
    // A character is unlocked only if an unlock component says so, so even the starter "a" ends up
    // in the locked list.
    bare.withCatalogue = true;
    Roster withCatalogue = CreateRoster(bare);
    EXPECT_EQ(IdsOf(withCatalogue.squad->GetLockedPlayers()), (Names{"a", "forSale"}));
    EXPECT_EQ(withCatalogue.squad->FindPlayer("forSale"), Character("forSale"));
    EXPECT_EQ(withCatalogue.squad->FindPlayer(""), nullptr);
}

TEST_F(PlayerSquadManagerTest, TheCatalogueIsSplitIntoUnlockedAndLockedCharacters)
{
    AddCharacter("a");
    AddCharacter("later", 4, 0);
    AddCharacter("b");
    Roster r = CreateRoster();
    EXPECT_EQ(r.squad->GetAllPlayers().size(), 3u);
    EXPECT_EQ(IdsOf(r.squad->GetUnlockedPlayers()), (Names{"a", "b"}));
    // "later" costs nothing but needs level 4, so being free is not enough to be unlocked.
    EXPECT_EQ(IdsOf(r.squad->GetLockedPlayers()), (Names{"later"}));
    EXPECT_TRUE(r.squad->IsInCurrentSquad("b"));
    EXPECT_FALSE(r.squad->IsInCurrentSquad(""));
}

// ---- the squad list ----

TEST_F(PlayerSquadManagerTest, TheFirstSpawnerSpawnsTheSelectionAndLaterOnesOnlyRefresh)
{
    AddCharacter("a");
    AddCharacter("b");
    Roster r = CreateRoster();
    SquadPlayerSpawner& first = CreateSpawner({}, 10, 0);

    // A null spawner is accepted and has no effect, so the real one after it still counts as the
    // first.
    r.squad->SetSpawner(nullptr);
    EXPECT_TRUE(first.ActivePlayers().empty());
    r.squad->SetSpawner(&first);
    EXPECT_EQ(NamesOf(first.ActivePlayers()), (Names{"a", "b"}));
    r.squad->SetSpawner(&first); // the one already held: nothing
    // A repeated hand-over must not respawn: a second build of "a" would make this 2.
    EXPECT_EQ(builds["a"], 1);

    // A selection change now respawns at once and is stored.
    EXPECT_TRUE(r.squad->RemoveFromSquad("a"));
    EXPECT_EQ(NamesOf(first.ActivePlayers()), (Names{"b"}));
    EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), "b");

    // The next scene's spawner gets the squad as it stands.
    world->Destroy(first.gameObject());
    Step();
    SquadPlayerSpawner& second = CreateSpawner({}, 10, 0);
    r.squad->SetSpawner(&second);
    // The new spawner gets the remaining "b"; a return to the default selection would have brought
    // back "a".
    EXPECT_EQ(NamesOf(second.ActivePlayers()), (Names{"b"}));
}

TEST_F(PlayerSquadManagerTest, SelectionChangesWithoutASpawnerAreStoredButSpawnNothing)
{
    AddCharacter("a");
    AddCharacter("b");
    RosterOptions options;
    options.maxSquadSize = 1;
    Roster r = CreateRoster(options);
    EXPECT_FALSE(r.squad->TryAddToSquad("b")); // full
    r.selection->ClearSelection();
    // Clearing stores an empty value and keeps the key. It also frees the single place, so "b" is
    // accepted next.
    EXPECT_EQ(Stored(PlayerSquadManager::SelectionKey), "");
    EXPECT_TRUE(r.squad->TryAddToSquad("b"));
    EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), "b");
    EXPECT_TRUE(builds.empty());
}

TEST_F(PlayerSquadManagerTest, ALevelStartRespawnsTheSelectionFollowedByTheCarriedOverCharacters)
{
    // Ids starting with 'g' get level 9, so they are no starters and can join through a grant
    // alone.
    for (const char* id : {"a", "b", "c", "g1", "g2"}) AddCharacter(id, id[0] == 'g' ? 9 : 1, 0);
    Roster r = RosterInScene();
    EXPECT_TRUE(r.squad->TryAddPowerupPlayer("g1", true));
    EXPECT_TRUE(r.squad->TryAddPowerupPlayer("g2", true));
    EXPECT_EQ(Squad(), (Names{"a", "b", "c", "g1", "g2"}));

    EventManager::TriggerLevelStarted();
    EXPECT_EQ(Squad(), (Names{"a", "b", "c", "g1", "g2"})); // five, though the squad holds three
    // Five members, five handles: the respawn must release those of the previous members, or ten
    // would be outstanding.
    EXPECT_EQ(Assets().OutstandingHandles(), 5u);
}

TEST_F(PlayerSquadManagerTest, AKeptGrantSurvivesWinsAndTheMenuAndIsGoneAfterALoss)
{
    AddCharacter("a");
    AddCharacter("kept", 9, 0);
    AddCharacter("once", 9, 0);
    Roster r = RosterInScene();
    // The second argument decides about the next level: true carries the character over, false
    // ends the grant with this one.
    EXPECT_TRUE(r.squad->TryAddPowerupPlayer("kept", true));
    EXPECT_TRUE(r.squad->TryAddPowerupPlayer("once", false));
    EXPECT_EQ(Squad(), (Names{"a", "kept", "once"}));

    EventManager::TriggerLevelCompleted();
    EventManager::TriggerLevelStarted();
    // The win keeps both the selection and "kept"; "once" is dropped when the next level respawns
    // the squad.
    EXPECT_EQ(Squad(), (Names{"a", "kept"}));
    EXPECT_TRUE(r.squad->TryAddPowerupPlayer("once", false)); // a new level: it may be granted again

    // Back to the main menu and into a new gameplay scene.
    world->Destroy(spawner->gameObject());
    // The spawner and the scene root go as in a change of scene, while the roster and its
    // carried-over list stay.
    world->Destroy(SceneRoot().gameObject());
    Step();
    spawner = &CreateSpawner({}, 10, 0);
    r.squad->SetSpawner(spawner);
    // "once" had just been granted again, but a grant for one level does not follow into the new
    // scene.
    EXPECT_EQ(Squad(), (Names{"a", "kept"}));

    EventManager::TriggerLevelFailed();
    EventManager::TriggerLevelStarted();
    // A loss empties the carried-over list, so the selection is all that remains.
    EXPECT_EQ(Squad(), (Names{"a"}));
    EXPECT_FALSE(r.squad->IsUnlocked("kept")); // never stored
}

TEST_F(PlayerSquadManagerTest, AGrantThatIsAlreadyInTheSquadOrUnknownIsRefusedAndSpawnsNothing)
{
    AddCharacter("a");
    AddCharacter("kept", 9, 0);
    AddCharacter("once", 9, 0);
    AddCharacter("noTemplate", 9, 0, /*withTemplate=*/false);
    Roster r = RosterInScene();
    ASSERT_TRUE(r.squad->TryAddPowerupPlayer("kept", true));
    // From here the squad holds one member of each kind: "a" selected, "kept" carried over and
    // "once" newly granted. All three must be refused as duplicates below.
    EventManager::TriggerLevelStarted(); // "kept" is now carried over
    ASSERT_TRUE(r.squad->TryAddPowerupPlayer("once", false));
    // Comparing the squad alone would miss a needless respawn of the same members; the build and
    // handle counts reveal it.
    const int buildsBefore = builds["a"] + builds["kept"] + builds["once"];
    const std::size_t handlesBefore = Assets().OutstandingHandles();

    struct Case {
        const char* id;
        const char* warning;
    };
    // Duplicates, blank ids and a character without a template are refused silently. An id that is
    // not in the catalogue is the one case that warns.
    const Case cases[] = {
        {"a", nullptr},    {"kept", nullptr}, {"once", nullptr}, {"", nullptr},
        {" \t ", nullptr}, {"noTemplate", nullptr},
        {"nobody", "PlayerSquadManager could not find player id 'nobody'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        logLines.clear();
        EXPECT_FALSE(r.squad->TryAddPowerupPlayer(c.id, true));
        if (c.warning != nullptr) {
            EXPECT_TRUE(Logged(c.warning, engine::LogLevel::Warning));
        } else {
            EXPECT_TRUE(logLines.empty());
        }
    }
    EXPECT_EQ(builds["a"] + builds["kept"] + builds["once"], buildsBefore);
    EXPECT_EQ(Assets().OutstandingHandles(), handlesBefore);
    EXPECT_EQ(Squad(), (Names{"a", "kept", "once"}));
}

TEST_F(PlayerSquadManagerTest, AGrantWithoutASpawnerWarns)
{
    AddCharacter("a");
    AddCharacter("extra", 9, 0);
    Roster r = CreateRoster();
    // The id is known here, so the missing spawner alone is what makes the grant fail.
    EXPECT_FALSE(r.squad->TryAddPowerupPlayer("extra", false));
    EXPECT_TRUE(Logged("PlayerSquadManager cannot add player because SquadPlayerSpawner is missing.",
                       engine::LogLevel::Warning));
}

TEST_F(PlayerSquadManagerTest, APickupRequestOnTheHubGrantsTheCharacter)
{
    AddCharacter("a");
    AddCharacter("extra", 9, 0);
    RosterInScene();
    // The manager listens on the hub, so the request reaches it without a reference to the roster.
    EventManager::TriggerAddPlayerRequested("extra", false);
    EXPECT_EQ(Squad(), (Names{"a", "extra"}));
}

// ---- purchases ----

TEST_F(PlayerSquadManagerTest, APurchaseUnlocksButDoesNotSelect)
{
    AddCharacter("a");
    AddCharacter("forSale", 9, 300);
    world->CreateObject("Economy", nullptr, [](engine::GameObject& o) {
        // Set inside the build callback, so the amount is in place before the object is finished.
        o.AddComponent<EconomyManager>().startingCoins = 1000;
    });
    Roster r = RosterInScene();

    EXPECT_TRUE(r.squad->TryPurchaseCharacter("forSale"));
    // 1000 - 300 = 700. The purchase goes through although the character asks for level 9.
    EXPECT_EQ(EconomyManager::Instance()->Coins(), 700);
    EXPECT_TRUE(r.squad->IsUnlocked("forSale"));
    // The squad has free places, yet buying does not fill them while something is selected;
    // joining takes the separate call below.
    EXPECT_EQ(r.squad->GetCurrentSelectionIds(), (Names{"a"}));
    EXPECT_EQ(Squad(), (Names{"a"}));
    EXPECT_TRUE(r.squad->TryAddToSquad("forSale"));
    EXPECT_EQ(Squad(), (Names{"a", "forSale"}));
}

TEST_F(PlayerSquadManagerTest, APurchaseFillsAnEmptySelectionAndSpawnsIt)
{
    AddCharacter("forSale", 1, 300); // no starter at all: nothing can be selected yet
    world->CreateObject("Economy", nullptr, [](engine::GameObject& o) {
        // Exactly the price, so coins equal to the cost are enough to buy.
        o.AddComponent<EconomyManager>().startingCoins = 300;
    });
    Roster r = RosterInScene();
    EXPECT_TRUE(r.squad->GetCurrentSelectionIds().empty());
    EXPECT_TRUE(Squad().empty());

    EXPECT_TRUE(r.squad->TryPurchaseCharacter("forSale"));
    // Here the selection was empty, so the purchase fills it, stores it and spawns it in one go.
    EXPECT_EQ(r.squad->GetCurrentSelectionIds(), (Names{"forSale"}));
    EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), "forSale");
    EXPECT_EQ(Squad(), (Names{"forSale"}));
}

// ---- the squad is always one the player owns ----

TEST_F(PlayerSquadManagerTest, ALockedLevelOneCharacterLeavesTheSelectionToTheOwnedOnes)
{
    AddCharacter("forSale", 1, 500); // level 1, so the first fallback picks it, but it is not owned
    AddCharacter("earned", 4, 0);
    // Stored before the roster exists, so it starts with "earned" unlocked although that character
    // asks for level 4.
    engine::Prefs::Default().SetString(GlobalConstants::PrefsUnlockedPlayerIds, "earned");
    Roster r = RosterInScene();

    EXPECT_EQ(r.squad->GetCurrentSelectionIds(), (Names{"earned"}));
    EXPECT_EQ(StoredOnDisk(PlayerSquadManager::SelectionKey), "earned");
    EXPECT_EQ(Squad(), (Names{"earned"}));
    // The unowned character must not be built even for a moment, which the final squad alone would
    // not show.
    EXPECT_EQ(builds.count("forSale"), 0u);
}

TEST_F(PlayerSquadManagerTest, WithNothingOwnedNoUnownedCharacterIsSpawned)
{
    AddCharacter("forSale", 1, 500);
    AddCharacter("later", 6, 0);
    Roster r = RosterInScene();

    EXPECT_TRUE(r.squad->GetCurrentSelectionIds().empty());
    EXPECT_TRUE(Squad().empty());
    EXPECT_TRUE(builds.empty());
    // The spawner is left with nobody to spawn and says so, instead of falling back on an unowned
    // character.
    EXPECT_TRUE(Logged("SquadPlayerSpawner has no spawned players and no initial characters.", engine::LogLevel::Warning));
}

TEST_F(PlayerSquadManagerTest, WithoutASelectionComponentTheFallbackSquadIsStillOwned)
{
    AddCharacter("forSale", 1, 500);
    AddCharacter("a");
    AddCharacter("b");
    RosterOptions options;
    options.withSelection = false;
    RosterInScene(options);
    // "forSale" comes first in the catalogue and has level 1, but it is passed over because it is
    // not unlocked.
    EXPECT_EQ(Squad(), (Names{"a"})); // one member: the size without a selection component
}

TEST_F(PlayerSquadManagerTest, WithoutAnUnlockComponentTheFallbackTakesLevelOneCharacters)
{
    AddCharacter("later", 3, 0);
    AddCharacter("x", 1, 900);
    AddCharacter("y");
    RosterOptions options;
    options.withUnlock = false;
    options.withSelection = false;
    RosterInScene(options);
    // With no unlock component ownership cannot be asked, so level 1 alone decides and the price
    // of 900 is no obstacle. "later" is passed over for its level, and "y" finds the single place
    // taken.
    EXPECT_EQ(Squad(), (Names{"x"}));
}

} // namespace
} // namespace game
