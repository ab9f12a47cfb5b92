// The autopilot fights for real in the booted "Gameplay" scene, its game rules pressing the real
// buttons and steering by finger strokes through engine::Input: it wins level 1 of stage 1 with the
// squad's own fire, and loses a level built to be hopeless to the enemies' own strikes. Each claim
// or retry then brings a fresh level that begins with nothing of the last one: no enemy, no bullet,
// no flash, no asset handle beyond its owner.
//
// The autopilot's sources are compiled into this program by AutopilotTest.cpp and
// AutopilotPlayTest.cpp (the executable has no library); this file only uses them.

#include "e2e/GameplayFixture.h"

#include <optional>
#include <sstream>

#include "app/Autopilot.h"
#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/GameplayScreens.h"

namespace game::e2e {
namespace {

namespace names = screen_names;

constexpr std::size_t StarterSquad = 3;
constexpr double LevelSeconds = 60;  // the bot's levels end well within this much game time
constexpr double ResultSeconds = 10; // from a level's end through its panel and the overlay to the next start
constexpr double SettleSeconds = 3;  // a fresh level: the squad spawns, the overlay goes, the staged enemies go

// What the hub tells about the fight beyond the flow counts: the pools as each level begins, and
// every enemy strike on the squad.
class CombatRecorder {
public:
    CombatRecorder()
    {
        EventManager::OnLevelStarted.Add<&CombatRecorder::LevelStarted>(this);
        EventManager::OnEnemySpawned.Add<&CombatRecorder::EnemySpawned>(this);
        EventManager::OnTargetedPlayerDamaged.Add<&CombatRecorder::MemberStruck>(this);
        EventManager::OnPlayerDied.Add<&CombatRecorder::MemberDied>(this);
    }
    ~CombatRecorder()
    {
        EventManager::OnLevelStarted.Remove<&CombatRecorder::LevelStarted>(this);
        EventManager::OnEnemySpawned.Remove<&CombatRecorder::EnemySpawned>(this);
        EventManager::OnTargetedPlayerDamaged.Remove<&CombatRecorder::MemberStruck>(this);
        EventManager::OnPlayerDied.Remove<&CombatRecorder::MemberDied>(this);
    }
    CombatRecorder(const CombatRecorder&) = delete;
    CombatRecorder& operator=(const CombatRecorder&) = delete;

    // The enemy pool at the moment a level began, before the level placed anything.
    struct PoolAtStart {
        std::size_t active = 0;
        std::size_t staged = 0;
    };
    std::vector<PoolAtStart> starts;
    int spawnedThisLevel = 0;
    int strikes = 0;
    int64_t strikeDamage = 0;
    int membersDied = 0;

private:
    void LevelStarted()
    {
        const EnemyPoolManager* pool = EnemyPoolManager::Instance();
        starts.push_back(pool != nullptr ? PoolAtStart{pool->ActiveCount(), pool->StagedCount()} : PoolAtStart{});
        spawnedThisLevel = 0;
    }
    void EnemySpawned() { ++spawnedThisLevel; }
    void MemberStruck(engine::Ref<Player>, int32_t amount)
    {
        ++strikes;
        strikeDamage += amount;
    }
    void MemberDied(engine::Ref<Player>) { ++membersDied; }
};

class CombatFlowTest : public GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        combat = std::make_unique<CombatRecorder>();
    }
    void TearDown() override
    {
        pilot.reset();
        combat.reset();
        GameplayFixture::TearDown(); // the World goes first, then the hopeless level it points at
    }

    void BootWithPilot()
    {
        Boot();
        pilot.emplace(*world, levels, 0, 0);
        for (app::AutopilotRule& rule : app::GameRules()) pilot->AddRule(std::move(rule));
    }

    // One app frame as the executable runs it: the bot's finger, then the World.
    void PlayFrame()
    {
        pilot->Step();
        Step(1, Frame);
        levels.EndFrame(Frame);
    }
    // Plays until `done` holds (checked after each frame) or `seconds` have passed.
    bool PlayUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = FramesIn(seconds); frame > 0; --frame) {
            PlayFrame();
            if (done()) return true;
        }
        return done();
    }

    // Lets the bot play the level now running until it ends; false, with what the field looked
    // like, when it had not ended after LevelSeconds.
    testing::AssertionResult PlayLevelToItsEnd()
    {
        if (PlayUntil([this] { return Runner().IsLevelEnded(); }, LevelSeconds)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "level " << Progression().CurrentLevelIndex() + 1
                                           << " had not ended after " << FramesIn(LevelSeconds)
                                           << " frames: " << FieldReport();
    }
    std::string FieldReport() const
    {
        std::ostringstream out;
        out << "fight " << (Root().IsFightActive() ? "on" : "off") << ", " << LivingEnemies().size()
            << " enemies alive (" << recorder->counts.enemiesDied << " of " << recorder->counts.enemiesSpawned
            << " died), " << LivingMembers().size() << " members standing, event "
            << Runner().CurrentEventIndex() << ", " << combat->strikes << " strikes on the squad";
        return out.str();
    }

    // The squad of a level that has just begun: every starter standing at full health.
    bool SquadReady() const
    {
        const std::vector<Player*> members = LivingMembers();
        if (members.size() != StarterSquad) return false;
        for (const Player* p : members)
            if (p->Health()->CurrentHealth() != p->Health()->MaxHealth()) return false;
        return true;
    }

    // After a result panel: the bot plays on (claim or retry) until the next level has begun,
    // then is held back while the World settles, so the level can be looked at as its fight
    // would find it.
    void PlayIntoAFreshLevel()
    {
        const int started = recorder->counts.levelsStarted;
        ASSERT_TRUE(PlayUntil([&] { return recorder->counts.levelsStarted > started; }, ResultSeconds))
            << "the bot did not move on from the result panel";
        const auto settled = [this] {
            return SquadReady() && !Showing(names::LoadingPanel) && Showing(names::FightButton) &&
                   EnemyPoolManager::Instance()->StagedCount() == 0;
        };
        ASSERT_TRUE(StepUntil(settled, SettleSeconds))
            << "the fresh level did not settle: squad ready " << SquadReady() << ", staged enemies "
            << EnemyPoolManager::Instance()->StagedCount();
        EXPECT_FALSE(Root().IsFightActive());
        EXPECT_FALSE(Runner().IsLevelEnded());
    }

    // What a fresh level holds before its fight: only what it placed itself.
    void ExpectNothingLeftFromTheLastLevel() const
    {
        ASSERT_FALSE(combat->starts.empty());
        EXPECT_EQ(combat->starts.back().active, 0u) << "enemies of the last level still out as this one began";

        // ---- enemies ----
        const EnemyPoolManager& pool = *EnemyPoolManager::Instance();
        EXPECT_EQ(pool.StagedCount(), 0u);
        EXPECT_EQ(pool.ActiveCount(), static_cast<std::size_t>(combat->spawnedThisLevel))
            << "the pool hands out more than this level asked for";
        EXPECT_EQ(Runner().ActiveEnemies(), combat->spawnedThisLevel) << "the level counts enemies it did not place";
        std::vector<Enemy*> standing;
        for (engine::GameObject* root : world->RootObjects())
            if (root != nullptr) root->GetComponentsInChildren<Enemy>(standing, false);
        EXPECT_EQ(standing.size(), pool.ActiveCount()) << "an enemy stands in the scene outside the pool's list";
        for (const Enemy* enemy : standing) {
            EXPECT_EQ(enemy->CurrentState(), Enemy::EnemyState::Idle) << "an enemy on the move before the fight";
            const EnemyHealth* health = enemy->gameObject().GetComponent<EnemyHealth>();
            ASSERT_NE(health, nullptr);
            EXPECT_FALSE(health->IsDead());
            EXPECT_EQ(health->CurrentHealth(), health->maxHealth) << "an enemy brought back wounded";
        }

        // ---- bullets: every one back in its pool ----
        ProjectilePoolManager& projectiles = *ProjectilePoolManager::Instance();
        ContentDatabase& content = *GameContent::Current();
        for (int i = 0; i < content.Projectiles().Count(); ++i)
            EXPECT_EQ(projectiles.ActiveCount(content.Projectiles().At(i)), 0)
                << content.Projectiles().IdAt(i) << " still handed out";
        EXPECT_EQ(world->FindObjectOfType<Projectile>(), nullptr) << "a bullet still flies";

        // ---- effects: every one back, hidden, under its pool ----
        const ProjectileVfxPoolManager& effects = *ProjectileVfxPoolManager::Instance();
        EXPECT_EQ(effects.PlayingCount(), 0u);
        EXPECT_EQ(effects.PendingCreations(), 0u);
        for (const engine::Transform* effect : effects.transform().Children())
            EXPECT_FALSE(effect->gameObject().ActiveSelf()) << effect->gameObject().name << " still shows";

        // ---- asset handles ----
        ExpectEveryHandleHeldByItsOwner();
    }

    // A level no squad of starters survives: a pack of the toughest enemies, placed in the first
    // slot of the squad's own lane. They reach the squad long before its fire can bring them down.
    static LevelConfig HopelessLevel()
    {
        LevelConfig level;
        LevelConfig::LevelEvent pack;
        pack.id = "wall_of_brutes";
        pack.eventType = LevelEventType::EnemyGroup;
        pack.lane = LaneId::Center;
        pack.slot = LaneSlot::First;
        pack.enemyGroupCount = 16;
        pack.enemyGroupRadius = 1.5f;
        pack.enemyGroupPrefabs = {engine::AssetKey{"enemy/brute"}};
        level.events.push_back(pack);
        return level;
    }

    std::unique_ptr<CombatRecorder> combat;
    app::LevelObserver levels;
    std::optional<app::Autopilot> pilot;
    LevelConfig hopeless = HopelessLevel(); // outlives the World that plays it (see TearDown)
};

TEST_F(CombatFlowTest, TheBotWinsLevelOneAndClaimsAFreshLevelTwo)
{
    BootWithPilot();
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 5)) << "the bot never pressed the fight button";
    EXPECT_EQ(Runner().CurrentConfig(), GameContent::Current()->Levels().At(0)) << "level 1 of stage 1";

    ASSERT_TRUE(PlayLevelToItsEnd());
    ASSERT_EQ(recorder->counts.wins, 1) << "level 1 was lost: " << FieldReport();
    EXPECT_EQ(recorder->counts.losses, 0);
    EXPECT_GT(recorder->counts.enemiesSpawned, 0);
    EXPECT_EQ(recorder->counts.enemiesDied, recorder->counts.enemiesSpawned) << "won with every enemy dead";
    EXPECT_EQ(recorder->counts.squadDeaths, 0);
    EXPECT_TRUE(Showing(names::WinMessage));
    ASSERT_TRUE(PlayUntil([this] { return Showing(names::LevelCompletePanel); }, ResultSeconds))
        << "the complete panel never showed";

    PlayIntoAFreshLevel();
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1) << "the claim brings level 2";
    EXPECT_EQ(Runner().CurrentConfig(), GameContent::Current()->Levels().At(1));
    ExpectNothingLeftFromTheLastLevel();
    EXPECT_FALSE(Logged("", engine::LogLevel::Error)) << "an error on the way";
}

TEST_F(CombatFlowTest, TheBotLosesAHopelessLevelToTheEnemiesAndRetriesAFreshOne)
{
    BootWithPilot();
    // Entry 0 is read when the scene starts the stored level on its first frame.
    LevelConfig* levelOne = Progression().levelConfigs.at(0);
    Progression().levelConfigs[0] = &hopeless;
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 5)) << "the bot never pressed the fight button";
    EXPECT_EQ(Runner().CurrentConfig(), &hopeless);

    ASSERT_TRUE(PlayLevelToItsEnd());
    ASSERT_EQ(recorder->counts.losses, 1) << "the hopeless level was won: " << FieldReport();
    EXPECT_EQ(recorder->counts.wins, 0);
    EXPECT_EQ(recorder->counts.squadDeaths, 1);
    EXPECT_TRUE(LivingMembers().empty());
    // The enemies' own swings did it: every member fell to them, and enough damage landed to kill the squad.
    EXPECT_EQ(combat->membersDied, static_cast<int>(StarterSquad));
    EXPECT_GE(combat->strikeDamage, static_cast<int64_t>(StarterSquad) * 100) << combat->strikes << " strikes";
    EXPECT_LT(recorder->counts.enemiesDied, recorder->counts.enemiesSpawned) << "brutes still stand";
    EXPECT_TRUE(Showing(names::LoseMessage));
    ASSERT_TRUE(PlayUntil([this] { return Showing(names::LevelFailedPanel); }, ResultSeconds))
        << "the failed panel never showed";

    // The retry restarts entry 0: pointed back at the real level 1, the retried level is one the
    // squad can win, so the win shows the loss left the squad and the pools whole.
    Progression().levelConfigs[0] = levelOne;
    PlayIntoAFreshLevel();
    EXPECT_EQ(Progression().CurrentLevelIndex(), 0) << "the retry plays the same entry";
    EXPECT_EQ(Runner().CurrentConfig(), levelOne);
    ExpectNothingLeftFromTheLastLevel();

    const int diedBefore = recorder->counts.enemiesDied;
    ASSERT_TRUE(PlayUntil([this] { return Root().IsFightActive(); }, 5)) << "the bot never pressed the fight button";
    ASSERT_TRUE(PlayLevelToItsEnd());
    ASSERT_EQ(recorder->counts.wins, 1) << "the retried level 1 was lost: " << FieldReport();
    EXPECT_EQ(recorder->counts.enemiesDied - diedBefore, combat->spawnedThisLevel)
        << "won with every enemy of the retried level dead";
    EXPECT_FALSE(Logged("", engine::LogLevel::Error)) << "an error on the way";
}

} // namespace
} // namespace game::e2e
