/*
 * Drives enemies spawned from a pool through states, movement and animation, and compares the
 * outcome with values worked out by hand. A test registers a template, creates the pool, spawns
 * through it, then acts on the enemy with hub events, direct requests or whole frames. A frame
 * lasts a quarter second, so the default speed of 2 gives a step of 0.5 and expected positions
 * follow from counting frames. The order of starting the fight and spawning matters: an enemy
 * spawned first idles, one spawned afterwards runs at once. Tests that loop over a table start
 * each case in a fresh world, which ends the life of every object from the case before.
 */
#include "game/combat/Enemy.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "EnemyTestFixture.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;
using State = Enemy::EnemyState;

const Quaternion FacingBack = Quaternion::Euler(0, 180, 0); // looking down -z, toward the squad

// Writes down an enemy's changes of state, with the state the enemy reports during the call.
class StateLog {
public:
    // The handler is bound to this object's address, which is why copying is deleted. Changes made
    // before construction, such as those of the spawn itself, are not in the log.
    explicit StateLog(Enemy& enemy) : _enemy(&enemy) { enemy.OnStateChanged.Add<&StateLog::Handle>(this); }
    // Reads the enemy, so the log has to go out of scope while the enemy still exists.
    ~StateLog() { _enemy->OnStateChanged.Remove<&StateLog::Handle>(this); }
    StateLog(const StateLog&) = delete;
    StateLog& operator=(const StateLog&) = delete;

    // Grows in step with storedDuringCall: entry i of both belongs to the same notice.
    std::vector<State> told;
    std::vector<State> storedDuringCall;

private:
    void Handle(State state)
    {
        told.push_back(state);
        // Asks the enemy while the notice is still being delivered. Had the enemy told first and
        // stored afterwards, this entry would hold the old state and differ from the one in told.
        storedDuringCall.push_back(_enemy->CurrentState());
    }
    Enemy* _enemy;
};

class EnemyTest : public testkit::EnemyFixture {
protected:
    static Vector3 Position(const Enemy& e) { return e.transform().GetPosition(); }
    static EnemyMovement& Movement(Enemy& e) { return *e.gameObject().GetComponent<EnemyMovement>(); }
    static engine::Animator& AnimatorOf(Enemy& e) { return *e.gameObject().GetComponent<engine::Animator>(); }

    // In a fresh world, a squad root at the origin and a walker spawned at `at` within reach of it,
    // the fight started; null when it could not be spawned.
    Enemy* SpawnAttacker(testkit::Squad& squad, Vector3 at)
    {
        // Has to come first, as it replaces the world that the squad and the pool are then created
        // in. Enemy and squad pointers from an earlier call are dead from here on.
        FreshWorld();
        squad = CreateSquad({{0, 0, 0}});
        // With no sideways offset the aim point is the squad root itself, so callers can work out
        // the exact facing.
        const engine::AssetKey key = EnemyTemplate("Walker", {.laneOffsetRange = 0.0f});
        EnemyPoolManager& pool = CreatePool(key);
        EventManager::TriggerFightStarted();
        return Spawn(pool, key, at, FacingBack);
    }
};

// ---- state ----

TEST_F(EnemyTest, AnEnemySpawnedBeforeTheFightIdlesAndOneSpawnedDuringItRunsAtOnce)
{
    // The squad gives the enemy something to march on, so that standing still below can only come
    // from being idle.
    CreateSquad();
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    Enemy* early = Spawn(pool, key, {0, 0, 20}, FacingBack);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->CurrentState(), State::Idle);
    // One second, in which a running enemy would have come from z 20 to z 18.
    Frames(4);
    EXPECT_EQ(Position(*early), Vector3(0, 0, 20)) << "an idle enemy waits for the fight";

    EventManager::TriggerFightStarted();
    EXPECT_EQ(early->CurrentState(), State::Running);
    Enemy* wave = Spawn(pool, key, {0, 0, 30}, FacingBack);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->CurrentState(), State::Running);
    Frames(1);
    EXPECT_LT(Position(*wave).z, 30.0f);
}

TEST_F(EnemyTest, AChangeOfStateIsStoredBeforeItIsToldAndAnUnchangedOneTellsNothing)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    Enemy* enemy = Spawn(pool, key);
    ASSERT_NE(enemy, nullptr);
    StateLog log(*enemy);
    // The enemy is already idle, since no fight has started, so this request must leave no entry.
    // The second request for Running below checks the same for another state.
    enemy->RequestState(State::Idle);
    enemy->RequestState(State::Running);
    enemy->RequestState(State::Running);
    enemy->HandleDeath();
    EXPECT_EQ(log.told, (std::vector<State>{State::Running, State::Dead}));
    EXPECT_EQ(log.storedDuringCall, log.told);
}

TEST_F(EnemyTest, ADeadEnemyStaysDeadUntilItsNextSpawn)
{
    CreateSquad();
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    Enemy* enemy = Spawn(pool, key, {0, 0, 20}, FacingBack);
    ASSERT_NE(enemy, nullptr);
    Kill(*enemy);
    EventManager::TriggerFightStarted();
    EventManager::TriggerLevelEnded(true);
    EventManager::TriggerSquadDied();
    // A second fight start after both endings catches an enemy that one of them had wrongly put
    // back to Idle: it would now run.
    EventManager::TriggerFightStarted();
    EXPECT_EQ(enemy->CurrentState(), State::Dead);
    // Two frames of running would have brought it to z 19.
    Frames(2);
    EXPECT_EQ(Position(*enemy), Vector3(0, 0, 20)) << "the dead do not walk";
}

TEST_F(EnemyTest, AReusedEnemyThatDiedComesBackIdleThenRunningWithANewOffsetAndDirection)
{
    CreateSquad({{0, 0, 0}});
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    EventManager::TriggerFightStarted();
    Enemy* enemy = Spawn(pool, key, {0, 0, 20}, FacingBack);
    ASSERT_NE(enemy, nullptr);
    Frames(1);
    const Vector3 firstOffset = Movement(*enemy).LaneOffset();
    EXPECT_LT(engine::Distance(Movement(*enemy).MarchDirection(), {0, 0, -1}), 1e-5f);
    Kill(*enemy);
    Frames(6); // back in the pool
    // The pool can only hand the same object out again once it is inactive, which the check on the
    // returned pointer below relies on.
    ASSERT_FALSE(enemy->gameObject().ActiveSelf());

    // Subscribes while the enemy lies in the pool, so the log catches the changes made inside the
    // next spawn.
    StateLog log(*enemy);
    const Quaternion facingLeft = Quaternion::Euler(0, -90, 0);
    EXPECT_EQ(Spawn(pool, key, {8, 0, 4}, facingLeft), enemy);
    // The fight is still on, so both changes happen within the one spawn call: Dead to Idle, then
    // Idle to Running.
    EXPECT_EQ(log.told, (std::vector<State>{State::Idle, State::Running}));
    // A yaw of -90 degrees turns +z into -x. The comparison leaves room for rounding in the
    // rotation.
    EXPECT_LT(engine::Distance(Movement(*enemy).MarchDirection(), {-1, 0, 0}), 1e-5f);
    Frames(1);
    EXPECT_NE(Movement(*enemy).LaneOffset(), firstOffset) << "each spawn draws its own offset";
    // From (8, 0, 4) the squad root is about 8.9 away, outside the chase radius of 5, so the enemy
    // marches along -x, from 8 to 7.5.
    EXPECT_LT(Position(*enemy).x, 8.0f);
}

// ---- movement ----

TEST_F(EnemyTest, AFarEnemyMarchesStraightEvenPastTheSquad)
{
    CreateSquad({{0, 0, 0}});
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    EventManager::TriggerFightStarted();
    Enemy* enemy = Spawn(pool, key, {6, 0, 10}, FacingBack); // never within 5 of the squad root
    ASSERT_NE(enemy, nullptr);
    // At 0.5 a frame it draws level with the squad on frame 20 and ends 20 units behind it. A
    // chase at any point would have shifted x and the rotation.
    Frames(60); // 15 s at 2 per second
    EXPECT_NEAR(Position(*enemy).x, 6.0f, 1e-4f);
    EXPECT_NEAR(Position(*enemy).z, 10.0f - 30.0f, 1e-3f);
    EXPECT_EQ(enemy->CurrentState(), State::Running);
    EXPECT_LT(engine::Angle(enemy->transform().GetRotation(), FacingBack), 0.01f) << "a marching enemy does not turn";
}

TEST_F(EnemyTest, InsideTheChaseRadiusAnEnemySteersToItsOffsetBesideTheSquadRoot)
{
    CreateSquad({{0, 0, 0}}, {0, 0, 0});
    // The short attack distance keeps the enemy from stopping at the default 1.5, well before the
    // aim point.
    const engine::AssetKey key = EnemyTemplate("Walker", {.attackDistance = 0.1f});
    EnemyPoolManager& pool = CreatePool(key);
    EventManager::TriggerFightStarted();
    // 4 away, so inside the chase radius of 5 from the first frame on.
    Enemy* enemy = Spawn(pool, key, {0, 0, 4}, FacingBack);
    ASSERT_NE(enemy, nullptr);
    Frames(1);
    const Vector3 offset = Movement(*enemy).LaneOffset();
    EXPECT_LE(std::abs(offset.x), 1.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(offset.z, 0.0f);
    // With an offset of zero, steering and marching straight ahead would look the same and the
    // checks below would prove nothing.
    EXPECT_NE(offset.x, 0.0f);
    // The first step went straight for the aim point, at 2 units a second.
    const Vector3 expected = Vector3(0, 0, 4) + (offset - Vector3(0, 0, 4)).Normalized() * 0.5f;
    // For an offset of 1 the way is (1, 0, -4), about 4.12 long, and the first step ends near
    // (0.12, 0, 3.51).
    EXPECT_LT(engine::Distance(Position(*enemy), expected), 1e-4f);
    const Vector3 facing = enemy->transform().Forward();
    EXPECT_LT(engine::Distance(facing, (offset - Vector3(0, 0, 4)).Normalized()), 1e-4f);

    // Kept on its course it reaches the aim point and then marches on: no circling.
    Frames(40);
    // The 40 frames cover up to 20 units, far more than the way to the aim point, so z is left
    // open and only the sideways place is checked.
    EXPECT_NEAR(Position(*enemy).x, offset.x, 0.3f);
}

TEST_F(EnemyTest, AttackingStartsAtAttackDistanceMeasuredBeforeTheMoveWithHeightIgnored)
{
    CreateSquad({{0, 0, 0}});
    const engine::AssetKey key = EnemyTemplate("Walker", {.laneOffsetRange = 0.0f});
    EnemyPoolManager& pool = CreatePool(key);
    EventManager::TriggerFightStarted();
    // Counting the height, the distance would be about 5.4: outside the chase radius, and never
    // down to the attack distance.
    Enemy* enemy = Spawn(pool, key, {0, 5, 2}, FacingBack); // 2 away across the ground, 5 above
    ASSERT_NE(enemy, nullptr);
    Frames(1);
    EXPECT_EQ(enemy->CurrentState(), State::Running) << "it stood 2 away when the frame began";
    EXPECT_NEAR(Position(*enemy).z, 1.5f, 1e-4f);
    Frames(1);
    // Standing at exactly the attack distance is enough: 1.5 against 1.5 starts the attack.
    EXPECT_EQ(enemy->CurrentState(), State::Attacking) << "it stood 1.5 away when the frame began";
    EXPECT_NEAR(Position(*enemy).z, 1.0f, 1e-4f) << "the frame that starts the attack still moves";
    EXPECT_NEAR(Position(*enemy).y, 5.0f, 1e-4f);
    // Four more frames of running would have ended at z -1.
    Frames(4);
    EXPECT_NEAR(Position(*enemy).z, 1.0f, 1e-4f) << "an attacking enemy stands";
}

TEST_F(EnemyTest, WithoutSpeedAnEnemyNeitherMovesTurnsNorAttacks)
{
    for (const float speed : {0.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        FreshWorld();
        CreateSquad({{0, 0, 0}});
        // Templates stay registered until the test is torn down, so the speed in the name gives
        // each case a key of its own.
        const engine::AssetKey key = EnemyTemplate("Still" + std::to_string(speed), {.moveSpeed = speed});
        EnemyPoolManager& pool = CreatePool(key);
        EventManager::TriggerFightStarted();
        // About 1.12 from the root, and half a unit to the side so that FacingBack does not point
        // at it: a turn toward the root would show.
        Enemy* enemy = Spawn(pool, key, {0.5f, 0, 1}, FacingBack); // within attack distance
        ASSERT_NE(enemy, nullptr);
        const Quaternion spawnRotation = enemy->transform().GetRotation();
        Frames(4);
        EXPECT_EQ(Position(*enemy), Vector3(0.5f, 0, 1));
        EXPECT_EQ(enemy->transform().GetRotation(), spawnRotation);
        // The fight start still changes the state. Only what happens in the frames is held back by
        // the speed.
        EXPECT_EQ(enemy->CurrentState(), State::Running);
    }
}

TEST_F(EnemyTest, WithoutAGameplayRootOrASquadRootEnemiesStandStill)
{
    for (const bool withRoot : {false, true}) {
        SCOPED_TRACE(withRoot ? "a gameplay root without a squad root" : "no gameplay root");
        FreshWorld();
        // Its player and squadSpawner stay unset, as it is CreateSquad that fills them in.
        if (withRoot) world->CreateObject("GameManager").AddComponent<GameManager>();
        const engine::AssetKey key = EnemyTemplate("Walker");
        EnemyPoolManager& pool = CreatePool(key);
        EventManager::TriggerFightStarted();
        // 1 unit from where a squad root would stand by default, so an enemy that fell back on the
        // origin as its target would attack.
        Enemy* enemy = Spawn(pool, key, {0, 0, 1}, FacingBack);
        ASSERT_NE(enemy, nullptr);
        EXPECT_EQ(enemy->PlayerTarget(), nullptr);
        Frames(4);
        EXPECT_EQ(Position(*enemy), Vector3(0, 0, 1));
        EXPECT_NE(enemy->CurrentState(), State::Attacking);
    }
}

// An attacker before a squad that stands still keeps its turn from frame to frame; whatever
// changes the way it should face turns it again on the next frame.
TEST_F(EnemyTest, AnAttackingEnemyFacesTheSquadAgainWhateverTurnedItOrTheSquad)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and get all they
        // need as arguments.
        void (*change)(Enemy& enemy, engine::GameObject& squadRoot);
        Vector3 squadAt; // where the squad root stands after the change
    };
    const Case cases[] = {
        {"the squad steps aside", [](Enemy&, engine::GameObject& root) { root.transform().SetPosition({4, 0, 1}); },
         {4, 0, 1}},
        {"something else turned it", [](Enemy& e, engine::GameObject&) { e.transform().SetRotation(Quaternion::Euler(0, 90, 0)); },
         {0, 0, 0}},
        {"its parent turned about it",
         [](Enemy& e, engine::GameObject&) {
             engine::Transform* parent = e.transform().Parent();
             // A failure here leaves only the lambda. The test records it and goes on to the
             // facing check.
             ASSERT_NE(parent, nullptr);
             // The parent moved onto the enemy first, so the turn leaves it where it stands.
             parent->SetPosition(e.transform().GetPosition());
             // Puts the enemy back on its old world position, now at the parent's origin and so at
             // the pivot of the turn.
             e.transform().localPosition = {};
             // Changes the enemy's world rotation while its local rotation stays as it was, so
             // comparing the local one alone would miss this turn.
             parent->SetRotation(parent->GetRotation() * Quaternion::Euler(0, 30, 0));
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::Squad squad;
        Enemy* enemy = SpawnAttacker(squad, {1, 0, 1});
        ASSERT_NE(enemy, nullptr);
        // It starts about 1.41 from the root, so the attack begins in the first frame. The other
        // two let it settle into its facing before the change.
        Frames(3);
        ASSERT_EQ(enemy->CurrentState(), State::Attacking);
        c.change(*enemy, *squad.squadRoot);
        Frames(1);
        const Vector3 at = Position(*enemy);
        // Height is left out on both sides, as the enemy is expected to turn about the vertical
        // only.
        const Vector3 toRoot = c.squadAt - Vector3(at.x, 0, at.z);
        EXPECT_LT(engine::Distance(enemy->transform().Forward(), toRoot.Normalized()), 1e-4f);
    }
}

TEST_F(EnemyTest, AnAttackingEnemyStaysPutTurningTowardTheSquadUntilTheLevelEndsOrTheSquadDies)
{
    struct Case {
        const char* name;
        void (*standDown)();
    };
    const Case cases[] = {
        {"level won", [] { EventManager::TriggerLevelEnded(true); }},
        {"level lost", [] { EventManager::TriggerLevelEnded(false); }},
        {"squad died", [] { EventManager::TriggerSquadDied(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::Squad squad;
        Enemy* enemy = SpawnAttacker(squad, {0, 0, 1});
        ASSERT_NE(enemy, nullptr);
        // 1 away is within reach, so this frame starts the attack and still takes a step, to z
        // 0.5.
        Frames(1);
        ASSERT_EQ(enemy->CurrentState(), State::Attacking);
        const Vector3 standing = Position(*enemy);

        squad.squadRoot->transform().SetPosition({6, 0, 1}); // far out of reach
        EventManager::TriggerFightStarted();                  // moves only idle enemies
        Frames(3);
        EXPECT_EQ(enemy->CurrentState(), State::Attacking) << "an attacking enemy never runs again";
        EXPECT_EQ(Position(*enemy), standing);
        // From z 0.5 this is (6, 0, 0.5), almost a quarter turn from the way it faced at spawn.
        const Vector3 toRoot = Vector3(6, 0, 1) - Vector3(standing.x, 0, standing.z);
        EXPECT_LT(engine::Distance(enemy->transform().Forward(), toRoot.Normalized()), 1e-4f) << "it turns toward the squad root";

        c.standDown();
        // No frame has passed: the change happens inside the trigger call.
        EXPECT_EQ(enemy->CurrentState(), State::Idle);
        Frames(3);
        EXPECT_EQ(enemy->CurrentState(), State::Idle) << "idle until a new fight";
        EXPECT_EQ(Position(*enemy), standing);
        // Being idle again is what lets this start take effect. The one sent during the attack was
        // ignored.
        EventManager::TriggerFightStarted();
        EXPECT_EQ(enemy->CurrentState(), State::Running);
    }
}

// ---- animation ----

TEST_F(EnemyTest, EachStateSetsAndResetsItsAnimationParameters)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    Enemy* enemy = Spawn(pool, key);
    ASSERT_NE(enemy, nullptr);
    engine::Animator& animator = AnimatorOf(*enemy);
    const std::vector<std::string> triggers = {"Idle", "Run", "Attack", "Die", "ExitIdle", "ExitRun"};
    const auto setTriggers = [&] {
        std::set<std::string> on;
        for (const std::string& t : triggers)
            if (animator.IsTriggerSet(t)) on.insert(t);
        return on;
    };
    const auto setAll = [&] {
        for (const std::string& t : triggers) animator.SetTrigger(t);
    };

    // With all six set beforehand, those left afterwards are the ones the change did not reset.
    // That shows the resets, which an animator with nothing set would hide.
    setAll();
    enemy->RequestState(State::Running);
    EXPECT_EQ(setTriggers(), (std::set<std::string>{"Run", "ExitIdle"}));
    setAll();
    enemy->RequestState(State::Idle);
    EXPECT_EQ(setTriggers(), (std::set<std::string>{"Idle", "ExitRun"}));

    // For the attack and the death it is the other way round: starting from none set, what is on
    // afterwards was set by the request.
    for (const std::string& t : triggers) animator.ResetTrigger(t);
    enemy->gameObject().GetComponent<EnemyAttack>()->enemyHealth.Reset(); // swings without hitting
    enemy->RequestState(State::Attacking);
    EXPECT_EQ(setTriggers(), (std::set<std::string>{"Attack", "ExitIdle", "ExitRun"}));

    for (const std::string& t : triggers) animator.ResetTrigger(t);
    enemy->RequestState(State::Dead);
    EXPECT_EQ(setTriggers(), (std::set<std::string>{"Die", "ExitRun"}));
}

TEST_F(EnemyTest, AVariantCountOfZeroOrOneAlwaysGivesIndexZeroAndMoreSpreadOverAllIndices)
{
    struct Case {
        int32_t variants;
        std::set<int> indices;
    };
    // The count of -2 checks that a negative number is treated like zero and does not reach the
    // random draw as a range.
    for (const Case& c : {Case{-2, {0}}, Case{0, {0}}, Case{1, {0}}, Case{4, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(c.variants);
        FreshWorld();
        const engine::AssetKey key = EnemyTemplate("Walker");
        EnemyPoolManager& pool = CreatePool(key);
        Enemy* enemy = Spawn(pool, key);
        ASSERT_NE(enemy, nullptr);
        EnemyAnimationController& controller = *enemy->gameObject().GetComponent<EnemyAnimationController>();
        controller.idleVariants = controller.runVariants = controller.attackVariants = controller.deathVariants = c.variants;
        engine::Animator& animator = AnimatorOf(*enemy);
        std::set<int> idle, run, attack, death;
        // The draws are random, so 64 rounds make a gap unlikely: with four equally likely
        // indices, one given index stays out with a chance of (3/4)^64, about 1 in 100 million.
        for (int i = 0; i < 64; ++i) {
            // Called on the controller directly, because an enemy asked for the state it is
            // already in would play nothing.
            controller.PlayIdle();
            controller.PlayRun();
            controller.PlayAttack();
            controller.PlayDeath();
            idle.insert(animator.GetInteger("IdleIndex"));
            run.insert(animator.GetInteger("RunIndex"));
            attack.insert(animator.GetInteger("AttackIndex"));
            death.insert(animator.GetInteger("DeathIndex"));
        }
        EXPECT_EQ(idle, c.indices);
        EXPECT_EQ(run, c.indices);
        EXPECT_EQ(attack, c.indices);
        EXPECT_EQ(death, c.indices);
    }
}

TEST_F(EnemyTest, PlayingWithoutAnAnimatorDoesNothing)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    Enemy* enemy = Spawn(pool, key);
    ASSERT_NE(enemy, nullptr);
    EnemyAnimationController& controller = *enemy->gameObject().GetComponent<EnemyAnimationController>();
    // Clears only the controller's reference. The Animator component itself stays on the object.
    controller.animator.Reset();
    controller.PlayIdle();
    controller.PlayRun();
    controller.PlayAttack();
    controller.PlayDeath();
    // Takes the same path through a change of state, as happens in play, besides the direct calls
    // above.
    enemy->RequestState(State::Running);
    // Doing nothing includes staying silent: a missing animator must not fill the log with
    // warnings.
    EXPECT_TRUE(Warnings().empty());
}

} // namespace
} // namespace game
