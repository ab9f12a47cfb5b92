/*
 * Drives a SquadPlayerSpawner through the fixture's world and checks which members exist, in what
 * order they are listed and where they stand. A spawn call spreads its creations over frames, so
 * the tests advance with Step and then compare the active players, the build counts and the
 * outstanding asset handles. With SetCompleteInsideCall(true) a member exists in the frame its
 * creation starts, otherwise one Step later. Members register through the gameplay root, so the
 * tests that leave a spawner out of that root feed it by RegisterPlayer or by its initial
 * characters.
 */
#include "game/squad/SquadPlayerSpawner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SquadFixture.h"

namespace game {
namespace {

using testkit::Names;

class SquadPlayerSpawnerTest : public testkit::SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        for (const char* id : {"a", "b", "c", "d", "e"}) AddCharacter(id);
        // The one character that cannot be created. Tests put it in a list to reach the paths
        // where an entry, or the whole list, yields no member.
        AddCharacter("noTemplate", 1, 0, /*withTemplate=*/false);
    }

    // A member placed in the scene under `spawner`'s squad root.
    Player& PlacedMember(SquadPlayerSpawner& spawner, const std::string& name)
    {
        // The callback must have run by the time CreateObject returns, because the pointer it
        // fills is dereferenced straight away.
        Player* player = nullptr;
        world->CreateObject(name, &spawner.MovementRoot().transform(),
                            [&](engine::GameObject& o) { player = &o.AddComponent<Player>(); });
        return *player;
    }

    // Layout offsets are relative to the squad root, so comparing local positions holds wherever
    // the root itself stands.
    static engine::Vector3 LocalPosition(const Player& p) { return p.transform().localPosition; }
};

// ---- spawning over frames ----

TEST_F(SquadPlayerSpawnerTest, CreationsStartWithinTheFrameBudgetAfterTheStartDelay)
{
    struct Case {
        const char* name;
        int count;
        int budget;
        int delayFrames;
        // Entry 0 is the number built when SpawnFromPlayers returns, entry n the number after n
        // more Steps. The length also sets how many frames the case runs.
        std::vector<int> builtAfterCallThenEachFrame;
    };
    // Five members with a budget of two and one frame of delay give 0 in the call, then 2, 4 and
    // 5; the repeated 5 shows that nothing is built after the list is done. Without a delay the
    // first batch is made inside the call, so three members at a budget of one start at 1 rather
    // than 0.
    const Case cases[] = {
        {"defaults, five", 5, 2, 1, {0, 2, 4, 5, 5}},
        {"budget 0 counts as 1, no delay", 3, 0, 0, {1, 2, 3, 3}},
        {"negative delay counts as 0", 2, 5, -3, {2, 2}},
        {"two frames of delay", 4, 2, 2, {0, 0, 2, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        builds.clear();
        // Completing inside the call makes the builds of a frame equal to the creations started in
        // it, so the counts measure the budget and not the loading time.
        Assets().SetCompleteInsideCall(true);
        SquadPlayerSpawner& spawner = CreateSpawner({}, c.budget, c.delayFrames);
        spawner.SpawnFromPlayers(PlayerList(static_cast<std::size_t>(c.count), Character("a"))); // one character, many times
        std::vector<int> built{builds["a"]};
        for (std::size_t frame = 1; frame < c.builtAfterCallThenEachFrame.size(); ++frame) {
            Step();
            built.push_back(builds["a"]);
        }
        EXPECT_EQ(built, c.builtAfterCallThenEachFrame);
        EXPECT_EQ(spawner.ActivePlayers().size(), static_cast<std::size_t>(c.count));
        // Handles are counted per member, not per character: the same character requested five
        // times holds five handles.
        EXPECT_EQ(Assets().OutstandingHandles(), static_cast<std::size_t>(c.count));
    }
}

// Starts and completions overlap here. The Step that finishes a and b also starts c and d, and the
// next one finishes those and starts e, so the list grows 0, 2, 4, 5 with the completions one Step
// behind the starts.
TEST_F(SquadPlayerSpawnerTest, MembersOfLaterFrameCreationsRegisterInTheOrderTheyComplete)
{
    // These layouts stand member i at x = i, which the loop at the end checks for the squad of
    // five.
    UseLineLayouts();
    SquadPlayerSpawner& spawner = CreateSpawner();
    spawner.SetLayoutConfig(&layouts);
    spawner.SpawnFromPlayers(Characters({"a", "b", "c", "d", "e"}));

    Step(); // the delay frame ends: two creations start, none is done
    EXPECT_TRUE(spawner.ActivePlayers().empty());
    EXPECT_EQ(Assets().PendingOperations(), 2u);
    Step();
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a", "b"}));
    Step();
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a", "b", "c", "d"}));
    Step();
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(Assets().PendingOperations(), 0u);
    // Each registration lays the squad out for its new size.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(LocalPosition(*spawner.ActivePlayers()[i]), (engine::Vector3{static_cast<float>(i), 0, 0}));
}

// The second call replaces the first while that one is still waiting out its delay frame, so there
// is nothing to undo and each character is built once.
TEST_F(SquadPlayerSpawnerTest, TwoCallsInOneFrameCreateTheSquadOnce)
{
    Assets().SetCompleteInsideCall(true);
    SquadPlayerSpawner& spawner = CreateSpawner();
    // The gameplay root's hand-over followed by the level start.
    spawner.SpawnFromPlayers(Characters({"a", "b"}));
    spawner.SpawnFromPlayers(Characters({"a", "b"}));
    EXPECT_EQ(Assets().OutstandingHandles(), 0u); // the first routine created nothing

    // One Step would be enough for two members at a budget of two. The extra frames give a
    // leftover first routine the time to show itself as a second build.
    Step(3);
    EXPECT_EQ(builds["a"], 1);
    EXPECT_EQ(builds["b"], 1);
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a", "b"}));
    EXPECT_EQ(Assets().OutstandingHandles(), 2u);
}

TEST_F(SquadPlayerSpawnerTest, ARespawnEndsEveryEarlierMemberIncludingAGrantedOne)
{
    Assets().SetCompleteInsideCall(true);
    SquadPlayerSpawner& spawner = CreateSpawner();
    spawner.SpawnFromPlayers(Characters({"a", "b"}));
    Step();
    ASSERT_TRUE(spawner.SpawnAdditionalPlayer(Character("e"))); // no budget, no delay: made at once
    ASSERT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a", "b", "e"}));
    // A copy, because the respawn empties the spawner's own list. The Refs turn false once their
    // objects are gone, which the loop after the Step relies on.
    const std::vector<engine::Ref<Player>> earlier = spawner.ActivePlayers();

    spawner.SpawnFromPlayers(Characters({"c"}));
    EXPECT_TRUE(spawner.ActivePlayers().empty()); // at once
    // Leaving the list and being destroyed are two moments: the members are unlisted inside the
    // call, but their objects last until the Step, so the Refs can still be followed here.
    for (const auto& member : earlier) EXPECT_TRUE(member->gameObject().IsBeingDestroyed());
    Step();
    for (const auto& member : earlier) EXPECT_FALSE(member);
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"c"}));
    EXPECT_EQ(MembersUnder(spawner), (Names{"c"}));
    // The handles of a, b and the granted e have all been given back; the one left belongs to c.
    EXPECT_EQ(Assets().OutstandingHandles(), 1u);
}

// A true result means that the creation has started, not that the member exists: the handle is out
// at once, while the member is listed only after the Step. The refused calls take no handle.
TEST_F(SquadPlayerSpawnerTest, AnAdditionalMemberNeedsATemplate)
{
    SquadPlayerSpawner& spawner = CreateSpawner();
    EXPECT_FALSE(spawner.SpawnAdditionalPlayer(nullptr));
    EXPECT_FALSE(spawner.SpawnAdditionalPlayer(Character("noTemplate")));
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    EXPECT_TRUE(spawner.SpawnAdditionalPlayer(Character("a")));
    EXPECT_EQ(Assets().OutstandingHandles(), 1u);
    Step();
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"a"}));
}

TEST_F(SquadPlayerSpawnerTest, NothingToCreateFallsBackToTheSceneMembersOrWarnsOncePerCall)
{
    SquadPlayerSpawner& spawner = CreateSpawner({}, 2, 1, /*withSceneRoot=*/false);
    Player& first = PlacedMember(spawner, "placedA");
    Player& second = PlacedMember(spawner, "placedB");
    // Listed against the order of placement, so the expected result shows that the order of this
    // list counts and not that of the scene.
    spawner.initialCharacters = {&second, &first};

    // Neither entry can be created, so the call falls back at once, with no Step needed.
    spawner.SpawnFromPlayers({Character("noTemplate"), nullptr});
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"placedB", "placedA"}));
    EXPECT_FALSE(Logged("SquadPlayerSpawner has no", engine::LogLevel::Warning));

    spawner.initialCharacters.clear();
    // An empty list and a list with nothing creatable are treated alike: each call logs its own
    // warning, which makes two, and the scene members listed before are dropped from the active
    // players.
    spawner.SpawnFromPlayers({});
    spawner.SpawnFromPlayers({Character("noTemplate")});
    EXPECT_EQ(LogCount("SquadPlayerSpawner has no spawned players and no initial characters."), 2);
    EXPECT_TRUE(spawner.ActivePlayers().empty());
    EXPECT_TRUE(engine::IsAlive(&first)); // scene members are never released by the spawner
}

TEST_F(SquadPlayerSpawnerTest, DisablingStopsTheSpawnForGood)
{
    Assets().SetCompleteInsideCall(true);
    SquadPlayerSpawner& spawner = CreateSpawner();
    spawner.SpawnFromPlayers(Characters({"a", "b", "c", "d"}));
    Step();
    EXPECT_EQ(Assets().OutstandingHandles(), 2u);
    // Two of the four members exist at this point. Disabling ends the routine that still had c and
    // d to create, and enabling again does not bring it back, so the handle count stays at two
    // through all six Steps.
    spawner.SetEnabled(false);
    Step(3);
    spawner.SetEnabled(true);
    Step(3);
    EXPECT_EQ(Assets().OutstandingHandles(), 2u); // not resumed

    // A new call is still accepted after the toggle, and as a respawn it also removes a and b.
    spawner.SpawnFromPlayers(Characters({"e"}));
    Step();
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"e"}));
}

// ---- handles ----

TEST_F(SquadPlayerSpawnerTest, DestroyingTheSpawnerReleasesEveryHandleDoneOrNot)
{
    // With no delay, a and b start inside the call. The Step completes them and frees the next
    // frame's budget for c, which gives three handles with one operation pending.
    SquadPlayerSpawner& spawner = CreateSpawner({}, 2, 0);
    spawner.SpawnFromPlayers(Characters({"a", "b", "c"}));
    Step(); // a and b are made, c's creation is in flight
    ASSERT_EQ(Assets().OutstandingHandles(), 3u);
    ASSERT_EQ(Assets().PendingOperations(), 1u);

    // c's creation is cut off halfway: its handle has to come back and its pending operation has
    // to end without a build.
    world->Destroy(spawner.gameObject());
    Step();
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    EXPECT_EQ(Assets().PendingOperations(), 0u);
    EXPECT_EQ(builds["c"], 0);
}

TEST_F(SquadPlayerSpawnerTest, NoHandleIsLeftAtTeardown)
{
    Assets().SetCompleteInsideCall(true);
    SquadPlayerSpawner& spawner = CreateSpawner({}, 2, 0);
    spawner.SpawnFromPlayers(Characters({"a", "b", "c"}));
    spawner.SpawnAdditionalPlayer(Character("d"));
    // The world goes down with no Step in between, so c has never been started, while a, b and d
    // still hold their handles.
    world.reset();
    EXPECT_FALSE(Logged("never released"));
}

// ---- registration and layout ----

TEST_F(SquadPlayerSpawnerTest, AMemberRegistersWithTheGameplayRootsSpawnerWhileEnabled)
{
    Assets().SetCompleteInsideCall(true);
    SquadPlayerSpawner& sceneSpawner = CreateSpawner();
    // Left out of the gameplay root on purpose. The member it creates below is listed by
    // sceneSpawner, which shows that registration follows the root and not the creator.
    SquadPlayerSpawner& other = CreateSpawner({}, 2, 0, /*withSceneRoot=*/false);
    other.SpawnAdditionalPlayer(Character("a"));
    EXPECT_TRUE(other.ActivePlayers().empty());
    ASSERT_EQ(NamesOf(sceneSpawner.ActivePlayers()), (Names{"a"}));

    Player& member = *sceneSpawner.ActivePlayers().front();
    // Switching the member's object off and on is enough to unregister and register it; the
    // spawner is not called here.
    member.gameObject().SetActive(false);
    EXPECT_TRUE(sceneSpawner.ActivePlayers().empty());
    member.gameObject().SetActive(true);
    EXPECT_EQ(NamesOf(sceneSpawner.ActivePlayers()), (Names{"a"}));
    sceneSpawner.RegisterPlayer(&member); // no duplicates
    sceneSpawner.RegisterPlayer(nullptr);
    EXPECT_EQ(sceneSpawner.ActivePlayers().size(), 1u);

    // Without a gameplay root nobody is told.
    world->Destroy(SceneRoot().gameObject());
    // Only the root is gone: sceneSpawner still lists a, but b finds nobody to register with and
    // appears in no list.
    Step();
    other.SpawnAdditionalPlayer(Character("b"));
    EXPECT_EQ(NamesOf(sceneSpawner.ActivePlayers()), (Names{"a"}));
}

TEST_F(SquadPlayerSpawnerTest, MembersPastTheLastOffsetStandAtIt)
{
    // Two offsets for three members: index 2 is held at the last index, 1, so m2 shares the spot
    // (1, 0, 0) with m1.
    SquadLayout two;
    two.characterCount = 2;
    two.characterOffsets = {{-1, 0, 0}, {1, 0, 0}};
    layouts.layouts = {two};
    SquadPlayerSpawner& spawner = CreateSpawner({}, 2, 1, /*withSceneRoot=*/false);
    Player& m0 = PlacedMember(spawner, "m0");
    Player& m1 = PlacedMember(spawner, "m1");
    Player& m2 = PlacedMember(spawner, "m2");
    // Turned beforehand so that the identity rotation checked below can only come from the layout.
    m2.transform().localRotation = engine::Quaternion::Euler(0, 45, 0);
    spawner.RegisterPlayer(&m0);
    spawner.RegisterPlayer(&m1);
    spawner.RegisterPlayer(&m2);
    EXPECT_EQ(LocalPosition(m2), (engine::Vector3{0, 0, 0})); // no layout yet: left alone

    spawner.SetLayoutConfig(&layouts);
    EXPECT_EQ(LocalPosition(m0), (engine::Vector3{-1, 0, 0}));
    EXPECT_EQ(LocalPosition(m1), (engine::Vector3{1, 0, 0}));
    EXPECT_EQ(LocalPosition(m2), (engine::Vector3{1, 0, 0}));
    EXPECT_EQ(m2.transform().localRotation, engine::Quaternion::Identity());

    // A layout without offsets leaves the members where they are.
    m0.transform().localPosition = {5, 0, 0};
    // Changed in place after SetLayoutConfig: the spawner keeps reading the caller's object, so
    // the edit counts at the next layout, which the unregistering sets off. The config therefore
    // has to outlive its use by the spawner.
    layouts.layouts.front().characterOffsets.clear();
    spawner.UnregisterPlayer(&m2);
    EXPECT_EQ(LocalPosition(m0), (engine::Vector3{5, 0, 0}));
}

TEST_F(SquadPlayerSpawnerTest, UnregisteringAStrangerOnlyLaysTheSquadOutAgain)
{
    UseLineLayouts();
    SquadPlayerSpawner& spawner = CreateSpawner({}, 2, 1, /*withSceneRoot=*/false);
    spawner.SetLayoutConfig(&layouts);
    Player& m0 = PlacedMember(spawner, "m0");
    Player& m1 = PlacedMember(spawner, "m1");
    Player& stranger = PlacedMember(spawner, "stranger");
    spawner.RegisterPlayer(&m0);
    spawner.RegisterPlayer(&m1);
    // Pushed out of line so that its return to (1, 0, 0) proves a layout has run, even though the
    // member list did not change.
    m1.transform().localPosition = {9, 9, 9};

    spawner.UnregisterPlayer(&stranger);
    EXPECT_EQ(NamesOf(spawner.ActivePlayers()), (Names{"m0", "m1"}));
    EXPECT_EQ(LocalPosition(m1), (engine::Vector3{1, 0, 0}));

    spawner.UnregisterPlayer(&m0); // the survivor takes the layout of one
    EXPECT_EQ(LocalPosition(m1), (engine::Vector3{0, 0, 0}));
}

// ---- the squad root ----

TEST_F(SquadPlayerSpawnerTest, EachLevelStartPutsTheSquadRootBackWhereItFirstStood)
{
    SquadPlayerSpawner& spawner = CreateSpawner({1, 0, 2});
    Step();
    spawner.transform().SetPosition({5, 0, 2}); // the drag movement
    EventManager::TriggerLevelStarted();
    EXPECT_EQ(spawner.transform().GetPosition(), (engine::Vector3{1, 0, 2}));

    // Moved away before the toggle: if enabling recorded the position afresh, the level start
    // would put the root at (-3, 0, 0).
    spawner.transform().SetPosition({-3, 0, 0});
    spawner.SetEnabled(false);
    spawner.SetEnabled(true); // the start position is never taken again
    EventManager::TriggerLevelStarted();
    EXPECT_EQ(spawner.transform().GetPosition(), (engine::Vector3{1, 0, 2}));
}

TEST_F(SquadPlayerSpawnerTest, MembersAreMadeUnderTheMovementRootAtItsPose)
{
    Assets().SetCompleteInsideCall(true);
    engine::GameObject& root = world->CreateObject("SquadRoot");
    root.transform().SetPositionAndRotation({0, 0, 7}, engine::Quaternion::Euler(0, 90, 0));
    SquadPlayerSpawner* spawner = nullptr;
    // The fields are set in the creation callback so that they are in place before the component
    // is first enabled.
    world->CreateObject("Spawner", nullptr, [&](engine::GameObject& o) {
        spawner = &o.AddComponent<SquadPlayerSpawner>();
        spawner->movementRoot = &root;
        spawner->spawnStartDelayFrames = 0;
    });
    // This spawner was not made by CreateSpawner, so it is entered in the gameplay root by hand;
    // otherwise its member would not register with it.
    SceneRoot().squadSpawner = spawner;
    EXPECT_EQ(&spawner->MovementRoot(), &root);

    spawner->SpawnFromPlayers(Characters({"a"}));
    ASSERT_EQ(spawner->ActivePlayers().size(), 1u);
    const engine::Transform& member = spawner->ActivePlayers().front()->transform();
    EXPECT_EQ(member.Parent(), &root.transform());
    // Position and rotation pass through float quaternion arithmetic, so both are compared within
    // a tolerance.
    EXPECT_LT(engine::Distance(member.GetPosition(), {0, 0, 7}), 1e-5f);
    EXPECT_LT(engine::Angle(member.GetRotation(), root.transform().GetRotation()), 0.1f);

    root.transform().SetPosition({4, 0, 7});
    EventManager::TriggerLevelStarted();
    EXPECT_EQ(root.transform().GetPosition(), (engine::Vector3{0, 0, 7}));

    world->Destroy(root);
    Step();
    EXPECT_EQ(&spawner->MovementRoot(), &spawner->gameObject()); // a lost root falls back to the spawner's object
}

} // namespace
} // namespace game
