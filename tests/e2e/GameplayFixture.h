#pragma once
// The real game, booted headless: a fresh World (fixed seed, its own data folder, 1080 x 1920
// screen) stepped by fixed 1/60 s frames, the shipped content and the "Gameplay" scene built by
// game::BootGame. The player's finger is engine::Input: Tap() touches a button at the centre of its
// screen rect, as a phone would. What the fight itself decides (enemies killed, the squad struck
// down) goes through small helpers, so a test says what happens, not how.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/core/EconomyManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelController.h"
#include "game/core/LevelProgressionManager.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/GameplayScene.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerFormationManager.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "support/WorldFixture.h"

namespace game::e2e {

inline constexpr double Frame = 1.0 / 60.0;
inline int FramesIn(double seconds) { return static_cast<int>(seconds / Frame + 0.5); }

// Counts the level flow's notices, for tests that check what happened and how often.
struct FlowCounts {
    int levelsStarted = 0;
    int fights = 0;
    int wins = 0;
    int losses = 0;
    int enemiesSpawned = 0;
    int enemiesDied = 0;
    int squadDeaths = 0;
};

class FlowRecorder {
public:
    FlowRecorder()
    {
        EventManager::OnLevelStarted.Add<&FlowRecorder::LevelStarted>(this);
        EventManager::OnFightStarted.Add<&FlowRecorder::FightStarted>(this);
        EventManager::OnLevelCompleted.Add<&FlowRecorder::Won>(this);
        EventManager::OnLevelFailed.Add<&FlowRecorder::Lost>(this);
        EventManager::OnEnemySpawned.Add<&FlowRecorder::EnemySpawned>(this);
        EventManager::OnEnemyDied.Add<&FlowRecorder::EnemyDied>(this);
        EventManager::OnSquadDied.Add<&FlowRecorder::SquadDied>(this);
    }
    ~FlowRecorder()
    {
        EventManager::OnLevelStarted.Remove<&FlowRecorder::LevelStarted>(this);
        EventManager::OnFightStarted.Remove<&FlowRecorder::FightStarted>(this);
        EventManager::OnLevelCompleted.Remove<&FlowRecorder::Won>(this);
        EventManager::OnLevelFailed.Remove<&FlowRecorder::Lost>(this);
        EventManager::OnEnemySpawned.Remove<&FlowRecorder::EnemySpawned>(this);
        EventManager::OnEnemyDied.Remove<&FlowRecorder::EnemyDied>(this);
        EventManager::OnSquadDied.Remove<&FlowRecorder::SquadDied>(this);
    }
    FlowRecorder(const FlowRecorder&) = delete;
    FlowRecorder& operator=(const FlowRecorder&) = delete;

    FlowCounts counts;

private:
    void LevelStarted() { ++counts.levelsStarted; }
    void FightStarted() { ++counts.fights; }
    void Won() { ++counts.wins; }
    void Lost() { ++counts.losses; }
    void EnemySpawned() { ++counts.enemiesSpawned; }
    void EnemyDied() { ++counts.enemiesDied; }
    void SquadDied() { ++counts.squadDeaths; }
};

class GameplayFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        recorder = std::make_unique<FlowRecorder>();
    }
    void TearDown() override
    {
        afterEachFrame = nullptr;
        recorder.reset();
        WorldFixture::TearDown();
    }

    // ---- the game ----
    void Boot()
    {
        const BootResult result = BootGame(*world, {{}, GameplaySceneName, {}});
        ASSERT_TRUE(result.ok) << result.error;
    }
    // Ends this World and boots the game again in a new one, from the stored preferences as saved on disk.
    void RestartFromDisk()
    {
        world.reset();
        engine::Prefs::SetDefaultFile(PrefsFile());
        world = std::make_unique<engine::World>();
        Boot();
    }
    void StepSeconds(double seconds) { Step(FramesIn(seconds), Frame); }
    // Steps until `done` holds (checked after each frame) or `seconds` of frames have passed.
    bool StepUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = FramesIn(seconds); frame > 0; --frame) {
            Step(1, Frame);
            if (afterEachFrame) afterEachFrame();
            if (done()) return true;
        }
        return done();
    }
    std::function<void()> afterEachFrame; // called after each frame StepUntil steps, as the app loop would

    // ---- what the scene holds ----
    GameManager& Root() const
    {
        GameManager* root = GameManager::Instance();
        EXPECT_NE(root, nullptr) << "no gameplay root";
        return *root;
    }
    LevelProgressionManager& Progression() const { return *Root().LevelProgression(); }
    LevelController& Runner() const { return *world->FindObjectOfType<LevelController>(); }
    int32_t Coins() const { return EconomyManager::Instance() != nullptr ? EconomyManager::Instance()->Coins() : -1; }
    std::vector<Player*> LivingMembers() const
    {
        std::vector<Player*> members;
        for (const engine::Ref<Player>& member : Root().SquadSpawner()->ActivePlayers())
            if (Player* p = member.Get(); p != nullptr && p->Health() != nullptr && !p->Health()->IsDead())
                members.push_back(p);
        return members;
    }
    std::vector<EnemyHealth*> LivingEnemies() const
    {
        std::vector<EnemyHealth*> enemies;
        if (EnemyPoolManager* pool = EnemyPoolManager::Instance()) pool->GetActiveEnemyHealth(&enemies);
        return enemies;
    }
    // Components of type T anywhere in the World, inactive ones included.
    template <class T>
    std::size_t CountInScene() const
    {
        std::size_t n = 0;
        for (engine::GameObject* root : world->RootObjects()) {
            if (root == nullptr || root->IsBeingDestroyed()) continue;
            std::vector<T*> found;
            root->GetComponentsInChildren<T>(found, true);
            n += found.size();
        }
        return n;
    }
    // An active widget of this name on a screen canvas, or nullptr.
    engine::GameObject* Widget(std::string_view name) const
    {
        return world->System<engine::UiSystem>().FindActiveObject(name);
    }
    bool Showing(std::string_view name) const { return Widget(name) != nullptr; }

    // ---- the finger ----
    // Touches the button's screen-rect centre and lifts the finger; false when no active,
    // interactable button of that name is on screen.
    bool Tap(std::string_view buttonName)
    {
        engine::GameObject* object = Widget(buttonName);
        const engine::Button* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
        const engine::RectTransform* rect = object != nullptr ? object->GetComponent<engine::RectTransform>() : nullptr;
        if (button == nullptr || rect == nullptr || !button->IsInteractable()) return false;
        const engine::Vector2 centre = rect->GetScreenRect().Center();
        engine::Input& input = world->System<engine::Input>();
        input.InjectTouch(0, engine::TouchPhase::Began, centre);
        input.InjectTouch(0, engine::TouchPhase::Ended, centre);
        Step(2, Frame);
        return true;
    }

    // ---- what the fight decides ----
    // Every living enemy takes a fatal hit, as a volley would deal it.
    int KillLivingEnemies()
    {
        const std::vector<EnemyHealth*> enemies = LivingEnemies();
        for (EnemyHealth* enemy : enemies) enemy->TakeDamage(enemy->CurrentHealth());
        return static_cast<int>(enemies.size());
    }
    // Kills the enemies as they come until the level ends or `seconds` pass; true when it was won.
    bool WinByKillingEveryEnemy(double seconds)
    {
        StepUntil([this] { KillLivingEnemies(); return Runner().IsLevelEnded(); }, seconds);
        return Runner().IsLevelEnded() && recorder->counts.wins > 0;
    }
    // Every living member takes one enemy strike of its whole health through the hub.
    void StrikeDownTheSquad()
    {
        for (Player* member : LivingMembers())
            EventManager::TriggerTargetedPlayerDamaged(member, member->Health()->CurrentHealth());
    }

    // ---- stored progress ----
    std::filesystem::path PrefsFile() const { return dataFolder / "prefs.json"; }
    // The "ints" of the prefs file as it is on disk.
    std::map<std::string, int> StoredInts() const
    {
        std::ifstream in(PrefsFile());
        const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
        std::map<std::string, int> ints;
        if (file.is_object() && file.contains("ints") && file["ints"].is_object())
            for (const auto& [key, value] : file["ints"].items())
                if (value.is_number_integer()) ints[key] = value.get<int>();
        return ints;
    }

    // ---- asset handles ----
    // Every handle still given out has the owner that must hold it: one per member standing in the
    // squad (the squad spawner), one per enemy the enemy pool made or is making, one per clone the
    // formation keeps, standing or pooled, or is making, and one template load per bullet, gun model
    // and effect kind in use (their pools). Anything else is a leak.
    void ExpectEveryHandleHeldByItsOwner() const
    {
        const PlayerFormationManager* formation = Root().Player()->GetComponent<PlayerFormationManager>();
        ASSERT_NE(formation, nullptr);
        std::size_t members = 0, enemies = 0, clones = 0, effects = 0, sceneries = 0;
        for (const auto& [key, count] : world->System<engine::Assets>().OutstandingByKey()) {
            const auto startsWith = [&key](std::string_view prefix) { return key.rfind(prefix, 0) == 0; };
            if (key == formation->cloneReference.key)
                clones += count;
            else if (startsWith("character/"))
                members += count;
            else if (startsWith("enemy/"))
                enemies += count;
            else if (startsWith("vfx/"))
                effects += count;
            else if (startsWith("environment/"))
                sceneries += count;
            else if (startsWith("projectile/") || startsWith("gun/"))
                EXPECT_EQ(count, 1u) << key << ": one template load per kind";
            else
                ADD_FAILURE() << key << " x" << count << ": nobody holds these handles";
        }
        std::vector<Player*> squad; // hidden dead members included: their handles wait for the next respawn
        Root().SquadSpawner()->MovementRoot().GetComponentsInChildren<Player>(squad, true);
        EXPECT_EQ(members, squad.size()) << "member handles beyond the members standing in the squad";
        const EnemyPoolManager* pool = EnemyPoolManager::Instance();
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(enemies, pool->TrackedCount() + pool->PendingCreations()) << "enemy handles beyond the pool's";
        EXPECT_EQ(clones, static_cast<std::size_t>(formation->CloneCount() + formation->PooledCount() +
                                                   formation->PendingSpawnCount()))
            << "clone handles beyond the formation's clones";
        const ProjectileVfxPoolManager* effectPool = ProjectileVfxPoolManager::Instance();
        ASSERT_NE(effectPool, nullptr);
        EXPECT_EQ(effects, effectPool->TrackedCount() + effectPool->PendingCreations()) << "effect handles beyond the pool's";
        EXPECT_LE(sceneries, 2u) << "beyond the shown scenery's load and one on its way";
    }

    std::unique_ptr<FlowRecorder> recorder;
};

} // namespace game::e2e
