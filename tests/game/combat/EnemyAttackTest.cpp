/*
 * Drives an enemy's attack loop from outside and checks whom it strikes, when swings and hits
 * land, how damage is rounded, and what stops or restarts it. A test builds a squad, puts a
 * standing enemy into Attacking with RequestState, steps the world with Frames and reads the hits
 * that reached the hub's log. RequestState runs the first swing inside the call, and with no hit
 * delay the first hit too, so many checks come before a frame has passed. Frames last 0.25 s
 * unless a test sets frameSeconds, so a 0.5 s cooldown is two frames.
 */
#include "game/combat/EnemyAttack.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "EnemyTestFixture.h"
#include "game/core/LaneLayout.h"
#include "game/core/LevelController.h"

namespace game {
namespace {

using engine::Vector3;
using State = Enemy::EnemyState;
using Names = std::vector<std::string>;

// Counts an enemy's swings.
class SwingCounter {
public:
    // The event keeps this object's address as the receiver, which is why copying is deleted: a
    // copy would not be registered, yet its destructor would still try to remove itself.
    explicit SwingCounter(EnemyAttack& attack) : _attack(&attack) { attack.OnAttackStarted.Add<&SwingCounter::Handle>(this); }
    // Reaches into the EnemyAttack, so the counter has to go before the enemy does. A test that
    // loops over fresh worlds declares it in the loop body, where it ends ahead of the next
    // FreshWorld.
    ~SwingCounter() { _attack->OnAttackStarted.Remove<&SwingCounter::Handle>(this); }
    SwingCounter(const SwingCounter&) = delete;
    SwingCounter& operator=(const SwingCounter&) = delete;
    int swings = 0;

private:
    void Handle() { ++swings; }
    EnemyAttack* _attack;
};

class EnemyAttackTest : public testkit::EnemyFixture {
protected:
    // An enemy that stands where it is put and attacks only when told.
    Enemy& StandingEnemy(testkit::EnemySpec spec = {}, Vector3 position = {}, const std::string& name = "Striker")
    {
        // Overrides whatever speed the caller's spec holds, so the distances a test sets up stay
        // as they are while frames pass.
        spec.moveSpeed = 0.0f;
        enemyKey = EnemyTemplate(name, spec);
        // A second pool would destroy its own object, so a pool that already exists is reused.
        // When one is created here, this template becomes its default enemy, which the respawn
        // test relies on when it asks with an empty key.
        EnemyPoolManager& pool = EnemyPoolManager::Instance() != nullptr ? *EnemyPoolManager::Instance() : CreatePool(enemyKey);
        Enemy* enemy = Spawn(pool, enemyKey, position);
        EXPECT_NE(enemy, nullptr);
        return *enemy;
    }
    static EnemyAttack& AttackOf(Enemy& e) { return *e.gameObject().GetComponent<EnemyAttack>(); }
    // The largest int32 amount kills the member whatever its health.
    static void KillMember(Player& member) { member.Health()->TakeDamage(std::numeric_limits<int32_t>::max()); }

    engine::AssetKey enemyKey; // the template of the latest standing enemy
};

// ---- targets ----

TEST_F(EnemyAttackTest, TheLockedMemberIsStruckWhereverItStandsUntilItDiesThenTheNearestLivingOne)
{
    testkit::Squad squad = CreateSquad({{0, 0, 0}, {3, 0, 0}, {-2, 0, 0}});
    // From x = 1.4 the members at 0, 3 and -2 are 1.4, 1.6 and 3.4 away, so Member0 is locked by a
    // narrow margin. The 0.5 s cooldown makes each Frames(2) below worth exactly one more hit.
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.5f, .hitDelay = 0.0f}, {1.4f, 0, 0});
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(hub->HitTargets(), (Names{"Member0"})) << "the nearest member at the start of the attack";
    EXPECT_EQ(AttackOf(enemy).LockedTarget(), squad.members[0]);

    squad.members[0]->transform().SetPosition({30, 0, 0});
    // Member1 is now 0.1 away and Member0 28.6, so a loop that searched again for each swing would
    // switch here.
    squad.members[1]->transform().SetPosition({1.5f, 0, 0});
    Frames(2);
    EXPECT_EQ(hub->HitTargets(), (Names{"Member0", "Member0"})) << "no distance check: the lock holds";

    KillMember(*squad.members[0]);
    // Member1 moves to 3.6 away and Member2 comes to 0.4. Member1 was the nearest while Member0
    // still lived, so hitting Member2 shows that the new search happens at the strike, not
    // earlier.
    squad.members[1]->transform().SetPosition({5, 0, 0});
    squad.members[2]->transform().SetPosition({1.0f, 0, 0}); // nearest at the moment of the next hit
    Frames(2);
    EXPECT_EQ(hub->HitTargets(), (Names{"Member0", "Member0", "Member2"}));
    EXPECT_EQ(AttackOf(enemy).LockedTarget(), squad.members[2]);
}

TEST_F(EnemyAttackTest, OfMembersAtEqualDistanceTheFirstRegisteredIsLocked)
{
    // All three stand 2 away from the enemy at the origin, so distance cannot decide and
    // registration order does.
    CreateSquad({{2, 0, 0}, {-2, 0, 0}, {0, 0, 2}});
    Enemy& enemy = StandingEnemy({.hitDelay = 0.0f});
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(hub->HitTargets(), (Names{"Member0"}));
}

TEST_F(EnemyAttackTest, WithoutAnySquadMemberTheSwingsFindNoTarget)
{
    for (const bool withSpawner : {false, true}) {
        SCOPED_TRACE(withSpawner ? "a spawner with no members" : "no gameplay root");
        FreshWorld();
        if (withSpawner) CreateSquad({});
        Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f});
        // Swings are counted apart from hits, since an empty hit log alone would also fit a loop
        // that never ran.
        SwingCounter counter(AttackOf(enemy));
        enemy.RequestState(State::Attacking);
        Frames(3);
        EXPECT_GT(counter.swings, 1);
        EXPECT_TRUE(hub->hits.empty());
    }
}

// ---- timing ----

TEST_F(EnemyAttackTest, WithTheDefaultsTheFirstHitLandsAfterThreeTenthsAndTheSwingsRepeatEveryOnePointEight)
{
    // Fine frames are needed here: at 0.25 s a frame, 0.3 and 1.8 could not be told from nearby
    // values.
    frameSeconds = 1.0 / 60.0;
    CreateSquad();
    Enemy& enemy = StandingEnemy();
    SwingCounter counter(AttackOf(enemy));
    const int64_t start = world->time().frameCount;
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(counter.swings, 1) << "the first swing starts with the attack";
    EXPECT_TRUE(hub->hits.empty());
    // Six seconds end between the fourth hit, at about 5.7 s (0.3 + 3 * 1.8), and the fifth swing,
    // at about 7.2 s. No swing is waiting for its hit at that point, so the two counts can be
    // compared for equality below.
    Frames(60 * 6);
    ASSERT_GE(hub->hits.size(), 3u);
    const auto seconds = [&](int64_t frame) { return static_cast<double>(frame - start) * frameSeconds; };
    // A wait ends on the first frame at or past its time, so a hit may come up to one frame late.
    // The gap between two hits gets two frames of tolerance, and 1e-9 absorbs floating-point
    // error.
    EXPECT_NEAR(seconds(hub->hits[0].frame), 0.3, frameSeconds + 1e-9);
    for (std::size_t i = 1; i < hub->hits.size(); ++i)
        EXPECT_NEAR(seconds(hub->hits[i].frame) - seconds(hub->hits[i - 1].frame), 1.8, 2 * frameSeconds + 1e-9);
    EXPECT_EQ(counter.swings, static_cast<int>(hub->hits.size())) << "one hit per swing";
    for (const auto& hit : hub->hits) EXPECT_EQ(hit.amount, 10);
}

TEST_F(EnemyAttackTest, WithoutHitDelayTheHitLandsInItsSwingsFrameAndWithoutCooldownEveryFrame)
{
    // Expected frames come from 0.25 s steps: a 0.5 s cooldown strikes at 0, 2 and 4. Negative
    // times act like zero, and a zero cooldown still waits for the next frame, which keeps the
    // loop from spinning within one call. With a 0.25 s delay the swings start at 0, 2 and 4, and
    // the hit of the last falls on frame 5, after the run.
    struct Case {
        float hitDelay;
        float attackCooldown;
        std::vector<int64_t> hitFrames; // relative to the frame of the switch
    };
    const Case cases[] = {
        {0.0f, 0.5f, {0, 2, 4}},
        {-1.0f, 0.5f, {0, 2, 4}},
        {0.0f, 0.0f, {0, 1, 2, 3, 4}},
        {0.0f, -2.0f, {0, 1, 2, 3, 4}},
        {0.25f, 0.0f, {1, 3}}, // a frame to hit, a frame to cool down, a frame to hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hitDelay " + std::to_string(c.hitDelay) + ", cooldown " + std::to_string(c.attackCooldown));
        FreshWorld();
        CreateSquad();
        Enemy& enemy = StandingEnemy({.attackCooldown = c.attackCooldown, .hitDelay = c.hitDelay});
        const int64_t start = world->time().frameCount;
        enemy.RequestState(State::Attacking);
        Frames(4);
        std::vector<int64_t> frames;
        for (const auto& hit : hub->hits) frames.push_back(hit.frame - start);
        EXPECT_EQ(frames, c.hitFrames);
    }
}

TEST_F(EnemyAttackTest, TheCooldownIsReadOnceWhenTheAttackStarts)
{
    CreateSquad();
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.5f, .hitDelay = 0.0f});
    const int64_t start = world->time().frameCount;
    enemy.RequestState(State::Attacking);
    // Changed after the loop has begun. Had the loop read the field again after each strike, the
    // hits would come at 0, 2, 3 and 4 instead of every second frame.
    AttackOf(enemy).attackCooldown = 0.0f;
    Frames(4);
    std::vector<int64_t> frames;
    for (const auto& hit : hub->hits) frames.push_back(hit.frame - start);
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 2, 4}));
}

// ---- damage ----

TEST_F(EnemyAttackTest, DamageIsRoundedHalfToEvenAndNothingIsSentBelowOne)
{
    // A tie goes to the even neighbour, so 1.5 and 2.5 both send 2 while 0.5 becomes 0 and sends
    // nothing. An amount past the int32 range is clamped to the maximum, as 1e12 shows. No frames
    // run, so the log holds the first strike alone.
    struct Case {
        float damage;
        std::vector<int32_t> sent;
    };
    const Case cases[] = {
        {0.5f, {}}, {1.5f, {2}}, {2.5f, {2}}, {3.5f, {4}}, {10.0f, {10}}, {-3.0f, {}}, {0.0f, {}},
        {1e12f, {std::numeric_limits<int32_t>::max()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        FreshWorld();
        CreateSquad();
        Enemy& enemy = StandingEnemy({.attackDamage = c.damage, .hitDelay = 0.0f});
        enemy.RequestState(State::Attacking);
        std::vector<int32_t> sent;
        for (const auto& hit : hub->hits) sent.push_back(hit.amount);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(EnemyAttackTest, AnEnemyWithoutHealthSwingsButNeverHits)
{
    CreateSquad();
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f, .withHealth = false});
    SwingCounter counter(AttackOf(enemy));
    enemy.RequestState(State::Attacking);
    Frames(5);
    // One swing inside RequestState and one in each of the five frames.
    EXPECT_EQ(counter.swings, 6);
    EXPECT_TRUE(hub->hits.empty());
}

// ---- the squad's life ----

TEST_F(EnemyAttackTest, AfterTheSquadDiesNoHitIsSentUntilAFightStartsOrTheEnemyRespawns)
{
    struct Case {
        const char* name;
        bool respawn;
    };
    for (const Case& c : {Case{"fight started", false}, Case{"respawned", true}}) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        CreateSquad();
        // Held as a pointer because the respawn case replaces it with whatever object the pool
        // hands out.
        Enemy* enemy = &StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f});
        enemy->RequestState(State::Attacking);
        ASSERT_EQ(hub->hits.size(), 1u);

        EventManager::TriggerSquadDied();
        EXPECT_EQ(enemy->CurrentState(), State::Idle);
        // The state change itself is accepted, but no loop starts: the hit count stays at 1 and
        // IsAttacking is false.
        enemy->RequestState(State::Attacking); // the squad is dead as far as this enemy knows
        Frames(3);
        EXPECT_EQ(hub->hits.size(), 1u);
        EXPECT_FALSE(AttackOf(*enemy).IsAttacking());

        if (c.respawn) {
            EnemyPoolManager& pool = *EnemyPoolManager::Instance();
            pool.ReleaseEnemy(&enemy->gameObject());
            // The empty key asks for the pool's default, which is this enemy's template. Unlike
            // the other case, a respawned enemy has to be sent into Attacking again.
            enemy = pool.GetEnemy(engine::AssetKey(), {}, {})->GetComponent<Enemy>();
            enemy->RequestState(State::Attacking);
        } else {
            EventManager::TriggerFightStarted(); // reacts to the state the enemy is in
        }
        EXPECT_EQ(hub->hits.size(), 2u);
        EXPECT_TRUE(AttackOf(*enemy).IsAttacking());
    }
}

// A strike that kills the squad ends the level, which stops the strike's own loop from inside
// its step: the step must finish safely and the loop never strike again.
TEST_F(EnemyAttackTest, AStrikeThatKillsTheSquadEndsTheLevelOnceAndItsLoopNeverResumes)
{
    CreateSquad();
    LaneLayout& layout = world->CreateObject("Lanes").AddComponent<LaneLayout>();
    LevelController& runner = world->CreateObject("LevelController").AddComponent<LevelController>();
    runner.laneLayout = &layout;
    LevelConfig level;
    level.events.resize(1);
    level.events[0].eventType = LevelEventType::EmptyPowerup;
    // An event 100 s away keeps the level running through the test, so the squad's death is what
    // ends it.
    level.events[0].delayFromPrevious = 100.0f;
    runner.StartLevel(&level);
    EventManager::TriggerFightStarted();
    hub->applyHits = true;

    Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .attackDamage = 1000.0f, .hitDelay = 0.0f});
    // The whole chain runs inside this call: strike, squad death, level end, and the enemy's
    // return to Idle, while the strike is still on the stack.
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(hub->hits.size(), 1u);
    EXPECT_EQ(hub->squadDied, 1);
    EXPECT_EQ(hub->levelEnded, (std::vector<bool>{false}));
    EXPECT_FALSE(runner.IsLevelRunning());
    EXPECT_EQ(enemy.CurrentState(), State::Idle);
    EXPECT_FALSE(AttackOf(enemy).IsAttacking());
    Frames(10);
    EXPECT_EQ(hub->hits.size(), 1u) << "the stopped loop never strikes again";

    // The next level revives the squad; a new fight brings a new loop.
    runner.StartLevel(&level);
    // Hits are logged but no longer applied, so the revived squad outlives the strikes and the
    // level goes on.
    hub->applyHits = false;
    EventManager::TriggerFightStarted();
    enemy.RequestState(State::Attacking);
    Frames(2);
    // The one earlier hit, one inside RequestState and one in each of the two frames.
    EXPECT_EQ(hub->hits.size(), 4u);
    EXPECT_EQ(hub->levelEnded.size(), 1u);
}

// A loop started while the previous one is inside its strike is the loop kept: finishing the old
// step must not take the new loop's place, or the next stop would miss it.
TEST_F(EnemyAttackTest, ALoopRestartedInsideAStrikeIsTheOneThatTheNextStopEnds)
{
    CreateSquad();
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f});
    bool restarted = false;
    hub->onHit = [&](const testkit::HubLog::Hit&) {
        // Sets the flag before the restart, because TriggerFightStarted strikes at once and comes
        // back into this callback. Without the early return each new strike would start another
        // loop without end.
        if (std::exchange(restarted, true)) return;
        AttackOf(enemy).ResetAttackState();
        EventManager::TriggerFightStarted(); // still Attacking: a new loop starts and strikes
    };
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(hub->hits.size(), 2u) << "the old strike and the new loop's first";
    Frames(2);
    // Had the old loop survived beside the new one, two strikes a frame would have brought the
    // count to 6.
    EXPECT_EQ(hub->hits.size(), 4u) << "one loop, one strike a frame";

    EventManager::TriggerSquadDied();
    Frames(3);
    EXPECT_EQ(hub->hits.size(), 4u);
    EXPECT_FALSE(AttackOf(enemy).IsAttacking());
}

TEST_F(EnemyAttackTest, AnEnemyKilledByTheConsequenceOfItsOwnStrikeDiesOnceAndReturnsToThePool)
{
    CreateSquad();
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f});
    // The kill happens while the strike is still running, so the rest of that step must neither
    // move the enemy out of Dead nor start another swing.
    hub->onHit = [&](const testkit::HubLog::Hit&) { Kill(enemy); };
    enemy.RequestState(State::Attacking);
    EXPECT_EQ(enemy.CurrentState(), State::Dead);
    EXPECT_EQ(hub->died, 1);
    // Two seconds, past the 1.5 s return delay, so a second death or a second release would show
    // up in the counts below.
    Frames(8);
    EXPECT_EQ(hub->hits.size(), 1u);
    EXPECT_EQ(hub->died, 1);
    EXPECT_FALSE(enemy.gameObject().ActiveSelf());
    EXPECT_EQ(EnemyPoolManager::Instance()->InactiveCount(enemyKey), 1u);
    EXPECT_EQ(EnemyPoolManager::Instance()->ActiveCount(), 0u);
}

TEST_F(EnemyAttackTest, LeavingAttackingStopsTheSwings)
{
    CreateSquad();
    Enemy& enemy = StandingEnemy({.attackCooldown = 0.0f, .hitDelay = 0.0f});
    enemy.RequestState(State::Attacking);
    enemy.RequestState(State::Idle);
    Frames(3);
    // The single hit is the one made inside RequestState; going to Idle ends the loop before its
    // next frame.
    EXPECT_EQ(hub->hits.size(), 1u);
    EXPECT_FALSE(AttackOf(enemy).IsAttacking());
}

} // namespace
} // namespace game
