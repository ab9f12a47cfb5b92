// Combat in the real "Gameplay" scene, booted headless by game::BootGame with levels written here,
// stepped by fixed 1/60 s frames from a fixed seed. Programs of play:
//
//   Horde    a horde of E enemies from groups and waves holds a line 8 units ahead of six members
//            firing a shotgun (10 volleys a second over 30 degrees) under a squad-wide budget of B
//            projectiles a frame. The enemies are the game's own, made tough and harmless so the
//            fight stays the same while it is measured; measuring begins once the line has formed
//            (the running routines stop rising); one iteration is one frame. Counters: p50,
//            p99 and worst frame, live projectiles and enemies, heap allocations per frame, and a
//            hash of the end state (every enemy's place and health, projectiles fired).
//   Replace  the same squad against E enemies that march from the far end, die under fire and are
//            replaced by new ones from the pool at the far end, so the death, release and spawn
//            paths and the walk are in every frame.
//   Churn    twenty rounds of a 100-enemy level: fight, squad struck down, retry (level cleanup, the
//            loading overlay, level start), as a player does it through the buttons. One iteration
//            is one round; the counters are the pool sizes, asset handles, objects and live heap
//            blocks at each level start, first and last, to show they stay flat.
//   Sessions five boots of the game into a fresh World, each played to its first fight and torn
//            down: the live heap blocks after each teardown show what outlives a session.
//
// Frames are timed and their heap allocations counted by bench/support/MeasuredFrames (the
// replaced global operator new of bench/support/HeapCount.cpp); SQUADLANES_BENCH_TRACE_ALLOCS=N
// writes a backtrace of the first N made in the measured frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/StateHash.h"
#include "bench/support/GameSession.h"
#include "bench/support/HeapCount.h"
#include "bench/support/MeasuredFrames.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "game/combat/EnemyAttack.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyMovement.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelController.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/SceneLayout.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace {

using engine::AssetKey;
using game::LaneId;
using game::LaneSlot;
using game::LevelConfig;
using game::LevelEventType;

using bench::Frame;
using bench::FramesIn;
using bench::GameSession;

constexpr std::uint32_t Seed = 7;

std::size_t CountObjects(const engine::GameObject& object)
{
    std::size_t n = 1;
    for (const engine::Transform* child : object.transform().Children()) n += CountObjects(child->gameObject());
    return n;
}

std::size_t CountObjects(const engine::World& world)
{
    std::size_t n = 0;
    for (const engine::GameObject* root : world.RootObjects())
        if (root != nullptr) n += CountObjects(*root);
    return n;
}

// ---- levels written for the benchmarks ----

LevelConfig::LevelEvent Group(LaneId lane, LaneSlot slot, int count, std::vector<AssetKey> prefabs, float delay)
{
    LevelConfig::LevelEvent e;
    e.id = "bench_group";
    e.eventType = LevelEventType::EnemyGroup;
    e.delayFromPrevious = delay;
    e.lane = lane;
    e.slot = slot;
    e.enemyGroupCount = count;
    e.enemyGroupRadius = 1.8f;
    e.enemyGroupRandomness = 0.4f;
    e.enemyGroupPrefabs = std::move(prefabs);
    return e;
}

LevelConfig::LevelEvent Wave(int count, std::vector<AssetKey> prefabs, float delay)
{
    LevelConfig::LevelEvent e;
    e.id = "bench_wave";
    e.eventType = LevelEventType::EnemyWave;
    e.delayFromPrevious = delay;
    e.enemyCount = count;
    e.spawnInterval = 0.1f;
    e.enemyWavePrefabs = std::move(prefabs);
    return e;
}

// Six groups over the three lanes, then three waves from the far end, half the horde each (for
// 300: groups of 25 and waves of 50).
std::vector<LevelConfig::LevelEvent> HordeEvents(int size, const std::vector<AssetKey>& kinds)
{
    std::vector<LevelConfig::LevelEvent> events;
    const int perGroup = size / 12;
    const int inWaves = size - perGroup * 6;
    for (const LaneSlot slot : {LaneSlot::Ninth, LaneSlot::Fifteenth})
        for (const LaneId lane : {LaneId::Left, LaneId::Center, LaneId::Right})
            events.push_back(Group(lane, slot, perGroup, kinds, 0.2f));
    for (int i = 0; i < 3; ++i) events.push_back(Wave(inWaves / 3 + (i == 2 ? inWaves % 3 : 0), kinds, 0.5f));
    return events;
}

// Four groups of 25 of the game's own enemies.
std::vector<LevelConfig::LevelEvent> ChurnEvents()
{
    const std::vector<AssetKey> kinds{AssetKey("enemy/zombie"), AssetKey("enemy/runner")};
    return {Group(LaneId::Center, LaneSlot::Eighth, 25, kinds, 0), Group(LaneId::Left, LaneSlot::Tenth, 25, kinds, 0.5f),
            Group(LaneId::Right, LaneSlot::Tenth, 25, kinds, 0.5f),
            Group(LaneId::Center, LaneSlot::Fifteenth, 25, kinds, 0.5f)};
}

constexpr int HordeMembers = 6;
constexpr float HordeLineDistance = 8; // the horde stops this far from the squad root
constexpr int ReplaceHealth = 60;      // six bullets of the shotgun

// The game's enemy of `key` registered under "bench/<tag>/<key>", striking for nothing and stopping
// at the horde's line; `health` hit points (0: tough enough to outlast any measurement).
AssetKey RegisterHordeKind(const std::string& key, const std::string& tag, int32_t health)
{
    const engine::Template real = engine::TemplateLibrary::Find(AssetKey(key));
    const AssetKey bench("bench/" + tag + "/" + key);
    engine::TemplateLibrary::Register(bench, [build = real.Builder(), health](engine::GameObject& root) {
        if (build) build(root);
        if (auto* h = root.GetComponent<game::EnemyHealth>()) h->maxHealth = health > 0 ? health : 1'000'000'000;
        if (auto* attack = root.GetComponent<game::EnemyAttack>()) attack->attackDamage = 0;
        if (auto* movement = root.GetComponent<game::EnemyMovement>()) movement->attackDistance = HordeLineDistance;
    });
    return bench;
}

std::vector<AssetKey> RegisterHordeKinds(const std::string& tag, int32_t health)
{
    std::vector<AssetKey> kinds;
    for (const char* key : {"enemy/zombie", "enemy/runner", "enemy/brute"})
        kinds.push_back(RegisterHordeKind(key, tag, health));
    return kinds;
}

// The shotgun at 10 volleys a second over 30 degrees with enough projectiles a volley for the squad
// to use `budget` a frame (at least the 5 the game's bench has always used), and three more
// characters for the add-player requests, drawn like the first one.
void EditSquad(game::ContentDatabase& content, int budget)
{
    if (game::WeaponConfig* shotgun = content.Weapons().Find("shotgun")) {
        shotgun->projectilesPerShot = std::max(5, (budget + HordeMembers - 1) / HordeMembers);
        shotgun->spreadAngle = 30;
        shotgun->fireRate = 10;
    }
    const game::PlayerData first = content.Characters().characters.at(0);
    for (const char* id : {"bench_d", "bench_e", "bench_f"}) {
        game::PlayerData extra = first;
        extra.id = id;
        extra.unlockLevel = 999;
        content.Characters().characters.push_back(extra);
    }
}

// ---- Horde ----

// Volleys of the squad's gun, as the hub announces them, for as long as it lives.
struct VolleyWatch {
    VolleyWatch() { game::EventManager::OnWeaponFired.Add<&VolleyWatch::Fired>(this); }
    ~VolleyWatch() { game::EventManager::OnWeaponFired.Remove<&VolleyWatch::Fired>(this); }
    VolleyWatch(const VolleyWatch&) = delete;
    VolleyWatch& operator=(const VolleyWatch&) = delete;
    void Fired(game::WeaponConfig*) { firedThisFrame = true; }
    bool firedThisFrame = false;
};

// Enemy deaths, as the hub announces them, for as long as it lives.
struct DeathWatch {
    DeathWatch() { game::EventManager::OnEnemyDied.Add<&DeathWatch::Died>(this); }
    ~DeathWatch() { game::EventManager::OnEnemyDied.Remove<&DeathWatch::Died>(this); }
    DeathWatch(const DeathWatch&) = delete;
    DeathWatch& operator=(const DeathWatch&) = delete;
    void Died() { ++count; }
    int count = 0;
};

// Every living enemy's place and health in the pool's order, and the projectiles fired.
std::uint64_t EndStateHash(std::int64_t projectilesFired)
{
    std::uint64_t hash = bench::HashStart;
    std::vector<game::EnemyHealth*> living;
    game::EnemyPoolManager::Instance()->GetActiveEnemyHealth(&living);
    for (const game::EnemyHealth* h : living) {
        const engine::Vector3 p = h->transform().GetPosition();
        hash = bench::Fold(hash, bench::FloatBits(p.x) << 32 | bench::FloatBits(p.z));
        hash = bench::Fold(hash, static_cast<std::uint64_t>(h->CurrentHealth()));
    }
    return bench::Fold(hash, static_cast<std::uint64_t>(projectilesFired));
}

// The fight set up for a horde bench: started, six members, the shotgun under the budget.
bool StartHordeFight(GameSession& game, benchmark::State& state, int budget)
{
    if (!game.ok) {
        state.SkipWithError(game.error.c_str());
        return false;
    }
    if (!game.StepUntil([&] { return game.FightReady() && game.LivingMembers().size() == 3; }, 5) ||
        !game.Tap("FightButton")) {
        state.SkipWithError("the fight could not be started");
        return false;
    }
    // The squad-wide limit, which the weapon change below hands on.
    game::SquadWeaponManager* weapons = game::SquadWeaponManager::Instance();
    if (weapons == nullptr) {
        state.SkipWithError("no squad weapon manager");
        return false;
    }
    weapons->maxProjectileSpawnsPerFrame = budget;
    // As pickups would: three more members and the shotgun.
    for (const char* id : {"bench_d", "bench_e", "bench_f"}) game::EventManager::TriggerAddPlayerRequested(id, false);
    game::EventManager::TriggerWeaponChangeRequested(game::GameContent::Current()->Weapons().Find("shotgun"));
    return true;
}

// The frames of one measured run and what they did.
struct FrameRecord {
    bench::MeasuredFrames frames;
    int volleyFrames = 0;
    std::int64_t projectilesFired = 0;
    double liveProjectiles = 0, liveEnemies = 0;
    int peakProjectiles = 0;

    explicit FrameRecord(std::size_t count) : frames(count) {}

    void Step(GameSession& game, VolleyWatch& volleys, game::ProjectileConfig* bullet)
    {
        volleys.firedThisFrame = false;
        frames.Step(game);
        if (volleys.firedThisFrame) {
            ++volleyFrames;
            projectilesFired += game::WeaponFireUtility::ProjectileSpawnsThisFrame();
        }
        const int flying = game::ProjectilePoolManager::Instance()->ActiveCount(bullet);
        liveProjectiles += flying;
        peakProjectiles = std::max(peakProjectiles, flying);
        liveEnemies += static_cast<double>(game::EnemyPoolManager::Instance()->ActiveCount());
    }

    void Report(benchmark::State& state)
    {
        if (frames.Count() == 0) return;
        frames.Report(state);
        const auto measured = static_cast<double>(frames.Count());
        state.counters["liveProjectiles"] = liveProjectiles / measured;
        state.counters["peakProjectiles"] = peakProjectiles;
        state.counters["volleyFrames"] = volleyFrames;
        state.counters["projectilesPerVolleyFrame"] =
            volleyFrames > 0 ? static_cast<double>(projectilesFired) / volleyFrames : 0.0;
        state.counters["liveEnemies"] = liveEnemies / measured;
    }
};

// Args: the horde's size and the squad's projectile budget a frame.
void BM_Horde(benchmark::State& state)
{
    const auto size = static_cast<int>(state.range(0));
    const auto budget = static_cast<int>(state.range(1));
    GameSession game(Seed, [&](game::ContentDatabase& content) {
        content.Levels().At(0)->events = HordeEvents(size, RegisterHordeKinds("horde", 0));
        EditSquad(content, budget);
    });
    if (!StartHordeFight(game, state, budget)) return;

    game::EnemyPoolManager* enemies = game::EnemyPoolManager::Instance();
    game::ProjectilePoolManager* projectiles = game::ProjectilePoolManager::Instance();
    game::ProjectileConfig* bullet = game::GameContent::Current()->Weapons().Find("shotgun")->projectileConfig;
    const bool assembled = game.StepUntil(
        [&] {
            return std::cmp_equal(enemies->ActiveCount(), size) && enemies->PendingCreations() == 0 &&
                   game.LivingMembers().size() == HordeMembers;
        },
        60 + size / 10.0);
    if (!assembled) return state.SkipWithError("the horde never assembled");
    game.Step(FramesIn(5)); // the pools grow to what the fight needs
    // The line forms as each enemy reaches it and starts its swing loop, which it keeps: the fight
    // is steady once the running routines have stopped rising for 3 s (at most a minute).
    const engine::RoutineScheduler& routines = game.world->Routines();
    std::size_t mostRoutines = routines.Count();
    int framesFlat = 0, warmupFrames = 0;
    for (; framesFlat < FramesIn(3) && warmupFrames < FramesIn(60); ++warmupFrames) {
        game.Step();
        framesFlat = routines.Count() > mostRoutines ? 0 : framesFlat + 1;
        mostRoutines = std::max(mostRoutines, routines.Count());
    }

    VolleyWatch volleys;
    FrameRecord record(static_cast<std::size_t>(state.max_iterations));
    const int warningsBefore = game.warnings + game.errors;
    for (auto _ : state) record.Step(game, volleys, bullet);
    record.Report(state);
    bench::ReportHash(state, EndStateHash(record.projectilesFired));
    state.counters["projectilePool"] = projectiles->ActiveCount(bullet) + projectiles->IdleCount(bullet);
    state.counters["enemyPool"] = static_cast<double>(enemies->TrackedCount());
    state.counters["members"] = static_cast<double>(game.LivingMembers().size());
    state.counters["logWarnings"] = game.warnings + game.errors - warningsBefore;
    state.counters["settleS"] = (warmupFrames + FramesIn(5)) * Frame; // stepped after the horde was out
    if (game::GameManager::Instance() == nullptr || !game::GameManager::Instance()->IsFightActive())
        state.SkipWithError("the fight ended while it was measured");
}
// 20 s of game time: one run of fixed length, so the worst frame is of the same fight every time.
BENCHMARK(BM_Horde)
    ->Args({300, 24})
    ->Args({300, 300})
    ->Args({100, 24})
    ->Args({1000, 24})
    ->Args({3000, 24})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

// Args: the number of enemies kept on the field and the squad's projectile budget a frame.
void BM_HordeReplace(benchmark::State& state)
{
    const auto size = static_cast<int>(state.range(0));
    const auto budget = static_cast<int>(state.range(1));
    std::vector<AssetKey> kinds;
    GameSession game(Seed, [&](game::ContentDatabase& content) {
        kinds = RegisterHordeKinds("replace", ReplaceHealth);
        // The first crowd arrives in three waves from the far end; replacements follow it.
        std::vector<LevelConfig::LevelEvent> events;
        for (int i = 0; i < 3; ++i) events.push_back(Wave(size / 3 + (i == 2 ? size % 3 : 0), kinds, 0.5f));
        for (LevelConfig::LevelEvent& e : events) e.spawnInterval = 0.02f;
        content.Levels().At(0)->events = std::move(events);
        EditSquad(content, budget);
    });
    if (!StartHordeFight(game, state, budget)) return;

    game::EnemyPoolManager* enemies = game::EnemyPoolManager::Instance();
    game::ProjectileConfig* bullet = game::GameContent::Current()->Weapons().Find("shotgun")->projectileConfig;
    DeathWatch deaths;
    int replaced = 0, made = 0;
    // A new enemy at the far end of a lane for every one that died, as a wave would bring it.
    auto replace = [&] {
        for (; replaced < deaths.count; ++replaced, ++made) {
            const float x = game::layout::LaneX[static_cast<std::size_t>(made % game::layout::LaneCount)];
            enemies->GetEnemy(kinds[static_cast<std::size_t>(made % kinds.size())],
                              {x, 0, game::layout::FieldEndZ}, game::layout::FacingSquad());
        }
    };
    // Until the first crowd is out and the field has settled into its cycle of deaths and arrivals.
    for (int frame = FramesIn(20 + size / 50.0); frame > 0; --frame) {
        game.Step();
        replace();
    }
    if (deaths.count == 0) return state.SkipWithError("nothing died");

    VolleyWatch volleys;
    FrameRecord record(static_cast<std::size_t>(state.max_iterations));
    const int deathsBefore = deaths.count;
    const int warningsBefore = game.warnings + game.errors;
    for (auto _ : state) {
        record.Step(game, volleys, bullet);
        replace();
    }
    record.Report(state);
    bench::ReportHash(state, EndStateHash(record.projectilesFired));
    state.counters["deathsPerSecond"] = (deaths.count - deathsBefore) / (static_cast<double>(state.iterations()) * Frame);
    state.counters["enemyPool"] = static_cast<double>(enemies->TrackedCount());
    state.counters["logWarnings"] = game.warnings + game.errors - warningsBefore;
    if (game::GameManager::Instance() == nullptr || !game::GameManager::Instance()->IsFightActive())
        state.SkipWithError("the fight ended while it was measured");
}
BENCHMARK(BM_HordeReplace)->Args({300, 24})->Args({1000, 24})->Iterations(1200)->Unit(benchmark::kMillisecond);

// ---- Churn ----

// The pool, the handles, the objects and the heap at one moment of a round.
struct Sample {
    double tracked = 0;          // enemies the pool holds a creation handle for
    double staged = 0;           // enemies waiting for their staged destruction
    double handles = 0;          // asset handles given out and not released
    double objects = 0;          // game objects in the World
    double heapBlocks = 0;       // heap blocks allocated and not freed, whole program
    double idleProjectiles = 0;  // bullets waiting in their pool
};

Sample TakeSample(const GameSession& game, game::ProjectileConfig* bullet)
{
    const game::EnemyPoolManager* pool = game::EnemyPoolManager::Instance();
    const game::ProjectilePoolManager* projectiles = game::ProjectilePoolManager::Instance();
    Sample s;
    s.tracked = static_cast<double>(pool != nullptr ? pool->TrackedCount() : 0);
    s.staged = static_cast<double>(pool != nullptr ? pool->StagedCount() : 0);
    s.handles = static_cast<double>(game.world->System<engine::Assets>().OutstandingHandles());
    s.objects = static_cast<double>(CountObjects(*game.world));
    s.heapBlocks =
        static_cast<double>(bench::HeapNews() - bench::HeapDeletes());
    s.idleProjectiles = static_cast<double>(projectiles != nullptr ? projectiles->IdleCount(bullet) : 0);
    return s;
}

// Enemies leaving the pool, for as long as it lives.
struct SpawnCounter {
    SpawnCounter() { game::EventManager::OnEnemySpawned.Add<&SpawnCounter::Spawned>(this); }
    ~SpawnCounter() { game::EventManager::OnEnemySpawned.Remove<&SpawnCounter::Spawned>(this); }
    SpawnCounter(const SpawnCounter&) = delete;
    SpawnCounter& operator=(const SpawnCounter&) = delete;
    void Spawned() { ++count; }
    int count = 0;
};

// "<name>2", "<name>Last" and "<name>Max" of one field over the samples from the second on: the first
// round starts before any enemy, bullet or effect was ever made.
void ReportFlat(benchmark::State& state, const std::vector<Sample>& samples, const char* name, double Sample::*field)
{
    if (samples.size() < 2) return;
    double most = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) most = std::max(most, samples[i].*field);
    state.counters[std::string(name) + "2"] = samples[1].*field;
    state.counters[std::string(name) + "Last"] = samples.back().*field;
    state.counters[std::string(name) + "Max"] = most;
}

void BM_Churn(benchmark::State& state)
{
    // Every level is the same, so a round won by chance goes on with the same fight.
    GameSession game(Seed, [](game::ContentDatabase& content) {
        for (int i = 0; i < content.Levels().Count(); ++i) content.Levels().At(i)->events = ChurnEvents();
    });
    if (!game.ok) return state.SkipWithError(game.error.c_str());
    game::ProjectileConfig* bullet = game::GameContent::Current()->Projectiles().Find("bullet");
    SpawnCounter spawned;
    std::vector<Sample> atStart, afterCleanup;
    for (auto _ : state) {
        // A round: the level playable, the fight, the squad struck down, the retry and its cleanup.
        if (!game.StepUntil([&] { return game.FightReady() && game.LivingMembers().size() == 3; }, 5))
            return state.SkipWithError("the level never became playable");
        atStart.push_back(TakeSample(game, bullet));
        game::EnemyPoolManager* pool = game::EnemyPoolManager::Instance();
        game::LevelController* runner = game.world->FindObjectOfType<game::LevelController>();
        if (pool == nullptr || runner == nullptr) return state.SkipWithError("no enemy pool or level runner");
        const int before = spawned.count;
        if (!game.Tap("FightButton")) return state.SkipWithError("the fight button could not be pressed");
        game.StepUntil([&] { return spawned.count - before >= 100 || runner->IsLevelEnded(); }, 10);
        game.Step(FramesIn(2));
        if (!runner->IsLevelEnded())
            for (game::Player* member : game.LivingMembers())
                game::EventManager::TriggerTargetedPlayerDamaged(member, member->Health()->CurrentHealth());
        if (!game.StepUntil([&] { return game.Widget("RetryButton") != nullptr || game.Widget("ClaimButton") != nullptr; },
                            5))
            return state.SkipWithError("no result panel");
        if (!game.Tap("RetryButton") && !game.Tap("ClaimButton"))
            return state.SkipWithError("the result panel could not be left");
        game.StepUntil([&] { return pool->StagedCount() == 0; }, 2);
        afterCleanup.push_back(TakeSample(game, bullet));
    }
    state.counters["enemiesPerRound"] = static_cast<double>(spawned.count) / static_cast<double>(state.iterations());
    ReportFlat(state, afterCleanup, "poolAfterCleanup", &Sample::tracked);
    ReportFlat(state, atStart, "poolAtStart", &Sample::tracked);
    ReportFlat(state, atStart, "stagedAtStart", &Sample::staged);
    ReportFlat(state, atStart, "handles", &Sample::handles);
    ReportFlat(state, atStart, "objects", &Sample::objects);
    ReportFlat(state, atStart, "heapBlocks", &Sample::heapBlocks);
    ReportFlat(state, atStart, "idleProjectiles", &Sample::idleProjectiles);
    state.counters["logErrors"] = game.errors;
}
BENCHMARK(BM_Churn)->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- Sessions ----

void BM_Sessions(benchmark::State& state)
{
    // Reserved first, so the samples' own storage is not counted in them.
    std::vector<double> after;
    after.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        {
            GameSession game(Seed, [](game::ContentDatabase& content) {
                for (int i = 0; i < content.Levels().Count(); ++i) content.Levels().At(i)->events = ChurnEvents();
            });
            if (!game.ok) return state.SkipWithError(game.error.c_str());
            if (!game.StepUntil([&] { return game.FightReady() && game.LivingMembers().size() == 3; }, 5) ||
                !game.Tap("FightButton"))
                return state.SkipWithError("the fight could not be started");
            game.Step(FramesIn(4));
        }
        after.push_back(
            static_cast<double>(bench::HeapNews() - bench::HeapDeletes()));
    }
    if (after.size() < 2) return;
    state.counters["heapBlocksAfterFirst"] = after.front();
    state.counters["heapBlocksAfterLast"] = after.back();
    state.counters["heapBlocksPerSession"] = (after.back() - after.front()) / static_cast<double>(after.size() - 1);
}
// The first session pays for what a process keeps once (templates, the content's records, caches).
BENCHMARK(BM_Sessions)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
