#pragma once
// Test helpers for enemies: a fresh World whose asset loads complete inside the call (tests that
// need late arrivals delay their key), enemy templates registered under keys of this test only
// (removed afterwards), the enemy pool, a squad of real members under a gameplay root, and a log
// of the enemy and squad notices. Nothing stays on the process-wide hub after a test.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/MeshRenderer.h"
#include "game/combat/Enemy.h"
#include "game/combat/EnemyAnimationController.h"
#include "game/combat/EnemyAttack.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyMovement.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "support/WorldFixture.h"

namespace game::testkit {

// The values an enemy template is built with; the defaults are the components' own.
struct EnemySpec {
    int32_t maxHealth = 3;
    float moveSpeed = 2.0f;
    float attackDistance = 1.5f;
    float chaseRadius = 5.0f;
    float laneOffsetRange = 1.0f;
    float attackCooldown = 1.5f;
    float attackDamage = 10.0f;
    float hitDelay = 0.3f;
    bool withHealth = true;
    std::function<void(engine::GameObject&)> extra = nullptr; // runs last in the build
};

// Writes down the enemy notices, the strikes and the squad's end, for as long as it lives.
// With applyHits, a strike damages the struck member and the squad dies with its last member,
// as the squad's own damage routing does.
class HubLog {
public:
    struct Hit {
        std::string target;
        int32_t amount;
        int64_t frame;
    };

    explicit HubLog(engine::World& world) : _world(&world)
    {
        EventManager::OnEnemySpawned.Add<&HubLog::Spawned>(this);
        EventManager::OnEnemyDied.Add<&HubLog::Died>(this);
        EventManager::OnTargetedPlayerDamaged.Add<&HubLog::Damaged>(this);
        EventManager::OnSquadDied.Add<&HubLog::SquadDied>(this);
        EventManager::OnLevelEnded.Add<&HubLog::LevelEnded>(this);
    }
    ~HubLog()
    {
        EventManager::OnEnemySpawned.Remove<&HubLog::Spawned>(this);
        EventManager::OnEnemyDied.Remove<&HubLog::Died>(this);
        EventManager::OnTargetedPlayerDamaged.Remove<&HubLog::Damaged>(this);
        EventManager::OnSquadDied.Remove<&HubLog::SquadDied>(this);
        EventManager::OnLevelEnded.Remove<&HubLog::LevelEnded>(this);
    }
    HubLog(const HubLog&) = delete;
    HubLog& operator=(const HubLog&) = delete;

    int spawned = 0;
    int died = 0;
    int squadDied = 0;
    std::vector<bool> levelEnded;
    std::vector<Hit> hits;
    bool applyHits = false;
    std::function<void(const Hit&)> onHit; // runs inside the strike's delivery, after it is written down

    std::vector<std::string> HitTargets() const
    {
        std::vector<std::string> out;
        for (const Hit& h : hits) out.push_back(h.target);
        return out;
    }
    std::vector<int64_t> HitFrames() const
    {
        std::vector<int64_t> out;
        for (const Hit& h : hits) out.push_back(h.frame);
        return out;
    }

private:
    void Spawned() { ++spawned; }
    void Died() { ++died; }
    void SquadDied() { ++squadDied; }
    void LevelEnded(bool success) { levelEnded.push_back(success); }
    void Damaged(engine::Ref<Player> target, int32_t amount)
    {
        hits.push_back({target ? target->gameObject().name : "<gone>", amount, _world->time().frameCount});
        if (applyHits && target && target->Health() != nullptr) {
            target->Health()->TakeDamage(amount);
            if (AllMembersDead()) EventManager::TriggerSquadDied();
        }
        if (onHit) onHit(hits.back());
    }
    static bool AllMembersDead()
    {
        GameManager* root = GameManager::Instance();
        const SquadPlayerSpawner* spawner = root != nullptr ? root->SquadSpawner() : nullptr;
        if (spawner == nullptr) return false;
        for (const engine::Ref<Player>& member : spawner->ActivePlayers())
            if (member && member->Health() != nullptr && !member->Health()->IsDead()) return false;
        return true;
    }

    engine::World* _world;
};

// Runs a test's action once, inside the update of the next frame.
class FrameAction : public engine::Component {
public:
    std::function<void()> action;

protected:
    void Update() override
    {
        if (action) std::exchange(action, nullptr)();
    }
};

// The squad as the enemies see it: the gameplay root, its squad root and the registered members.
struct Squad {
    GameManager* root = nullptr;
    engine::GameObject* squadRoot = nullptr;
    SquadPlayerSpawner* spawner = nullptr;
    std::vector<Player*> members;
};

class EnemyFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        static std::atomic<int> counter{0};
        _keyPrefix = "test/enemy/" + std::to_string(counter++) + "/";
        Assets().SetCompleteInsideCall(true);
        hub = std::make_unique<HubLog>(*world);
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        hub.reset();
        for (const engine::AssetKey& key : _keys) engine::TemplateLibrary::Unregister(key);
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    engine::Assets& Assets() { return world->System<engine::Assets>(); }

    // Starts over with a new World, for one case of a table. The templates stay registered.
    void FreshWorld()
    {
        hub.reset();
        world.reset();
        world = std::make_unique<engine::World>();
        Assets().SetCompleteInsideCall(true);
        hub = std::make_unique<HubLog>(*world);
    }

    void Frames(int count) { Step(count, frameSeconds); }

    // Steps one frame in whose update `action` runs, as a button press or a death would.
    void DuringNextFrame(std::function<void()> action)
    {
        FrameAction& runner = world->CreateObject("FrameAction").AddComponent<FrameAction>();
        runner.action = std::move(action);
        Step(1, frameSeconds);
        world->Destroy(runner.gameObject());
    }

    static std::shared_ptr<const engine::AnimatorController> EnemyController()
    {
        static const std::shared_ptr<const engine::AnimatorController> controller =
            engine::AnimatorController::Builder("Undead")
                .Trigger("Idle").Trigger("Run").Trigger("Attack").Trigger("Die").Trigger("ExitIdle").Trigger("ExitRun")
                .Int("IdleIndex").Int("RunIndex").Int("AttackIndex").Int("DeathIndex")
                .State("Stand", {"stand", 1.0f, true})
                .Build();
        return controller;
    }

    // An enemy template with all five parts, an animator, a sphere collider and a flickering box.
    // Each build is counted in builds[name].
    engine::AssetKey EnemyTemplate(const std::string& name, EnemySpec spec = {})
    {
        engine::AssetKey key(_keyPrefix + name);
        engine::TemplateLibrary::Register(
            key,
            [this, name, spec](engine::GameObject& root) {
                ++builds[name];
                engine::Animator& animator = root.AddComponent<engine::Animator>();
                animator.SetRuntimeAnimatorController(EnemyController());
                root.AddComponent<Enemy>();
                EnemyMovement& movement = root.AddComponent<EnemyMovement>();
                movement.moveSpeed = spec.moveSpeed;
                movement.attackDistance = spec.attackDistance;
                movement.chaseRadius = spec.chaseRadius;
                movement.laneOffsetRange = spec.laneOffsetRange;
                EnemyAttack& attack = root.AddComponent<EnemyAttack>();
                attack.attackCooldown = spec.attackCooldown;
                attack.attackDamage = spec.attackDamage;
                attack.hitDelay = spec.hitDelay;
                root.AddComponent<engine::SphereCollider>();
                engine::MeshRenderer& body = root.AddComponent<engine::MeshRenderer>();
                if (spec.withHealth) {
                    EnemyHealth& health = root.AddComponent<EnemyHealth>();
                    health.maxHealth = spec.maxHealth;
                    health.flickerRenderers.emplace_back(&body);
                }
                root.AddComponent<EnemyAnimationController>();
                if (spec.extra) spec.extra(root);
            },
            name);
        _keys.push_back(key);
        return key;
    }

    EnemyPoolManager& CreatePool(const engine::AssetKey& defaultEnemy = {}, int32_t initialPoolSize = 0)
    {
        EnemyPoolManager* pool = nullptr;
        world->CreateObject("EnemyPool", nullptr, [&](engine::GameObject& o) {
            pool = &o.AddComponent<EnemyPoolManager>();
            pool->enemyReference = defaultEnemy;
            pool->initialPoolSize = initialPoolSize;
        });
        return *pool;
    }

    // A gameplay root whose squad root stands at `rootPosition`, with one member at each world
    // position, registered in that order.
    Squad CreateSquad(std::vector<engine::Vector3> memberPositions = {{0, 0, 0}},
                      engine::Vector3 rootPosition = {0, 0, 0})
    {
        Squad squad;
        squad.root = &world->CreateObject("GameManager").AddComponent<GameManager>();
        world->CreateObject("Squad", nullptr, [&](engine::GameObject& o) {
            o.transform().localPosition = rootPosition;
            squad.spawner = &o.AddComponent<SquadPlayerSpawner>();
            squad.squadRoot = &o;
        });
        squad.root->player = squad.squadRoot;
        squad.root->squadSpawner = squad.spawner;
        for (std::size_t i = 0; i < memberPositions.size(); ++i)
            squad.members.push_back(&CreateMember("Member" + std::to_string(i), memberPositions[i], *squad.squadRoot));
        return squad;
    }

    Player& CreateMember(const std::string& name, engine::Vector3 worldPosition, engine::GameObject& squadRoot,
                         int32_t maxHealth = 100)
    {
        Player* member = nullptr;
        world->CreateObject(name, &squadRoot.transform(), [&](engine::GameObject& o) {
            o.transform().SetPosition(worldPosition);
            member = &o.AddComponent<Player>();
            PlayerHealth& health = o.AddComponent<PlayerHealth>();
            health.maxHealth = maxHealth;
            member->playerHealth = &health;
        });
        return *member;
    }

    // The Enemy of an enemy handed out by the pool at the pose, or nullptr when none came back.
    static Enemy* Spawn(EnemyPoolManager& pool, const engine::AssetKey& key, engine::Vector3 position = {},
                        engine::Quaternion rotation = {})
    {
        engine::GameObject* enemy = pool.GetEnemy(key, position, rotation);
        return enemy != nullptr ? enemy->GetComponent<Enemy>() : nullptr;
    }

    static void Kill(Enemy& enemy) { enemy.gameObject().GetComponent<EnemyHealth>()->TakeDamage(2147483647); }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Warning) out.push_back(line.text);
        return out;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Error) out.push_back(line.text);
        return out;
    }

    std::unique_ptr<HubLog> hub;
    std::map<std::string, int> builds;
    double frameSeconds = 0.25; // frames of a quarter second keep game time exact

private:
    std::string _keyPrefix;
    std::vector<engine::AssetKey> _keys;
};

} // namespace game::testkit
