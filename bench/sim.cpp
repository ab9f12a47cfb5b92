// The whole game at crowd scale: the real "Gameplay" scene booted headless from a copy of the
// shipped content, stepped by fixed 1/60 s frames from a fixed seed.
//
//   Crowd      the clone formation raised to 600 clones by the content alone: the copy's
//              templates.json lets the formation hold 600 (in rows of 30) and level 1 opens with six
//              one-hit static clone gates of +100. Every clone fires the squad's gun on every volley,
//              through two bullet gates of x2 standing in series in a lane, against enemies of the
//              game's own kinds that march from groups and waves, strike the squad, die under its
//              fire and to a bomb shot down every second, and are replaced by the waves that follow:
//              over 300 on the field while the first groups are still out, about 210 once the field
//              has settled, when the pools have made no enemy for 5 s and the frames are measured.
//              Members are made too tough to fall and every strike is counted against the clones
//              without taking one, so the crowd stays at 600 while it is measured.
//   GateStorm  one bullet gate of x5 in front of the shotgun of a squad without clones, against
//              waves of the shipped enemies: the projectiles in flight stay bounded by the
//              per-frame limits and the pool.
//
// One iteration is one frame. Counters: p50, p99 and worst frame, heap allocations per frame, live
// (and peak) projectiles, clones and enemies, strikes and deaths per second, and a hash of the end
// state that must be the same in every run and in the debug and release builds.
//
// Frames are timed and their heap allocations counted by bench/support/MeasuredFrames;
// SQUADLANES_BENCH_TRACE_ALLOCS=N writes a backtrace of the first N made in the measured frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/StateHash.h"
#include "bench/support/GameSession.h"
#include "bench/support/MeasuredFrames.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/scenes/GameContent.h"
#include "game/services/InternetCheckManager.h"
#include "game/squad/PlayerFormationManager.h"
#include "game/squad/SquadPlayerDamageReceiver.h"

namespace {

using engine::AssetKey;
using game::LanePowerupEntry;
using game::LevelConfig;
using game::LevelEventType;

using bench::Frame;
using bench::FramesIn;
using bench::GameSession;

constexpr std::uint32_t Seed = 11;
constexpr int Crowd = 600;
constexpr int Field = 300; // enemies the waves keep on the field

// ---- the content ----

// `text` with its first `from` replaced by `to`; empty when `from` is not there.
std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return {};
    return text.replace(at, from.size(), to);
}

// A copy of the shipped content whose formation holds the crowd and whose members cannot fall,
// with enemies that outlast the crowd's fire when `toughEnemies`; false, with the reason, when the
// shipped files no longer say what is replaced here.
bool WriteCrowdContent(const std::filesystem::path& folder, bool toughEnemies, std::string& error)
{
    const std::filesystem::path shipped(SQUADLANES_CONTENT_DIR);
    std::filesystem::copy(shipped, folder, std::filesystem::copy_options::recursive);
    std::ifstream in(shipped / "templates.json");
    std::string looks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    using Edit = std::pair<std::string_view, std::string_view>;
    std::vector<Edit> edits{{"\"maxClones\": 30", "\"maxClones\": 600"},
                            {"\"clonesPerRow\": 5", "\"clonesPerRow\": 30"},
                            {"\"maxFormationDepth\": 2.5", "\"maxFormationDepth\": 12"},
                            // the shipped packing is for 30 clones; 600 keep the wider rows
                            {"\"rowSpacingX\": 0.6", "\"rowSpacingX\": 0.75"},
                            {"\"rowSpacingZ\": 0.5", "\"rowSpacingZ\": 0.8"},
                            {"\"rowBackOffset\": 0.8", "\"rowBackOffset\": 1.1"},
                            {"\"maxFormationHalfWidth\": 1.2", "\"maxFormationHalfWidth\": 2.0"},
                            {"\"health\": 100,", "\"health\": 100000,"}};
    if (toughEnemies)
        edits.insert(edits.end(), {{"\"health\": 20,", "\"health\": 1500,"},
                                   {"\"health\": 10,", "\"health\": 800,"},
                                   {"\"health\": 90,", "\"health\": 4000,"}});
    for (const auto& [from, to] : edits) {
        looks = Replaced(looks, from, to);
        if (looks.empty()) {
            error = "templates.json no longer has " + std::string(from);
            return false;
        }
    }
    std::ofstream(folder / "templates.json") << looks;
    return true;
}

LevelConfig::LevelEvent At(LevelEventType kind, game::LaneId lane, game::LaneSlot slot, float delay)
{
    LevelConfig::LevelEvent e;
    e.id = "sim";
    e.eventType = kind;
    e.delayFromPrevious = delay;
    e.lane = lane;
    e.slot = slot;
    return e;
}

LevelConfig::LevelEvent CloneGate(float delay)
{
    LevelConfig::LevelEvent e = At(LevelEventType::ClonePowerupStatic, game::LaneId::Center, game::LaneSlot::Third, delay);
    e.staticCloneOperation = game::FormationOperation::Add;
    e.staticCloneOperationValue = 100;
    e.staticCloneStartPoints = 1;
    return e;
}

// Bullet gates stand still in a lane's slots, two units apart: every shot down the centre passes both.
LevelConfig::LevelEvent BulletGates(int count, int32_t multiplier)
{
    LevelConfig::LevelEvent e = At(LevelEventType::PowerupLane, game::LaneId::Center, game::LaneSlot::Fifth, 0.0f);
    LanePowerupEntry gate;
    gate.eventType = LevelEventType::BulletMultiplierGate;
    gate.bulletMultiplier = multiplier;
    e.lanePowerups.assign(static_cast<std::size_t>(count), gate);
    return e;
}

LevelConfig::LevelEvent Bomb(game::LaneId lane, float delay)
{
    LevelConfig::LevelEvent e = At(LevelEventType::BombPowerup, lane, game::LaneSlot::Fourteenth, delay);
    e.bombHitPoints = 1;
    e.bombExplosionRadius = 3;
    return e;
}

LevelConfig::LevelEvent Enemies(LevelEventType kind, game::LaneId lane, int count, float delay)
{
    const std::vector<AssetKey> kinds{AssetKey("enemy/zombie"), AssetKey("enemy/runner"), AssetKey("enemy/brute")};
    LevelConfig::LevelEvent e = At(kind, lane, game::LaneSlot::Fifteenth, delay);
    e.enemyGroupCount = count;
    e.enemyGroupRadius = 2;
    e.enemyGroupPrefabs = kinds;
    e.enemyCount = count;
    e.spawnInterval = 0.05f;
    e.enemyWavePrefabs = kinds;
    return e;
}

// The clone gates and the two bullet gates, the first field of enemies in groups on the three
// lanes, then for longer than any run a bomb and a wave of 30 every second: what dies is replaced
// by what the waves bring, and the field settles at about 210 (more a second and it outgrows the
// crowd's fire).
std::vector<LevelConfig::LevelEvent> CrowdLevel()
{
    using game::LaneId;
    std::vector<LevelConfig::LevelEvent> events;
    for (int i = 0; i < 6; ++i) events.push_back(CloneGate(i == 0 ? 0.0f : 0.3f));
    events.push_back(BulletGates(2, 2));
    for (const LaneId lane : {LaneId::Left, LaneId::Center, LaneId::Right})
        events.push_back(Enemies(LevelEventType::EnemyGroup, lane, Field / 6, 0.1f));
    const LaneId lanes[] = {LaneId::Left, LaneId::Center, LaneId::Right};
    for (int second = 0; second < 400; ++second) {
        events.push_back(Bomb(lanes[second % 3], 1.0f));
        events.push_back(Enemies(LevelEventType::EnemyWave, lanes[(second + 1) % 3], 30, 0.0f));
    }
    return events;
}

// One bullet gate of 5 in front of the squad's shotgun, and the same field of enemies.
std::vector<LevelConfig::LevelEvent> StormLevel()
{
    using game::LaneId;
    std::vector<LevelConfig::LevelEvent> events{BulletGates(1, 5)};
    for (const LaneId lane : {LaneId::Left, LaneId::Center, LaneId::Right})
        events.push_back(Enemies(LevelEventType::EnemyGroup, lane, Field / 6, 0.1f));
    for (int second = 0; second < 200; ++second)
        events.push_back(Enemies(LevelEventType::EnemyWave, LaneId::Center, 25, 2.0f));
    return events;
}

// ---- the game ----

// The crowd's content and `level` as level 1.
GameSession Boot(std::vector<LevelConfig::LevelEvent> level, bool toughEnemies)
{
    return GameSession(
        Seed, [&](game::ContentDatabase& content) { content.Levels().At(0)->events = std::move(level); },
        [&](const std::filesystem::path& folder) {
            std::string error;
            WriteCrowdContent(folder, toughEnemies, error);
            return error;
        });
}

game::PlayerFormationManager* Formation()
{
    const game::GameManager* root = game::GameManager::Instance();
    engine::GameObject* squad = root != nullptr ? root->player.Get() : nullptr;
    return squad != nullptr ? squad->GetComponent<game::PlayerFormationManager>() : nullptr;
}

// Strikes on the squad and enemy deaths, as the hub announces them, for as long as it lives.
struct Tally {
    Tally()
    {
        game::EventManager::OnTargetedPlayerDamaged.Add<&Tally::Struck>(this);
        game::EventManager::OnEnemyDied.Add<&Tally::Died>(this);
    }
    ~Tally()
    {
        game::EventManager::OnTargetedPlayerDamaged.Remove<&Tally::Struck>(this);
        game::EventManager::OnEnemyDied.Remove<&Tally::Died>(this);
    }
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    void Struck(engine::Ref<game::Player>, int32_t) { ++strikes; }
    void Died() { ++deaths; }
    std::int64_t strikes = 0;
    std::int64_t deaths = 0;
};

// Every living enemy's place and health in the pool's order, every clone's place, and the count
// of projectiles fired.
std::uint64_t EndStateHash(const game::PlayerFormationManager& formation, std::int64_t projectilesFired)
{
    std::uint64_t hash = bench::HashStart;
    std::vector<game::EnemyHealth*> living;
    game::EnemyPoolManager::Instance()->GetActiveEnemyHealth(&living);
    for (const game::EnemyHealth* h : living) {
        const engine::Vector3 p = h->transform().GetPosition();
        hash = bench::Fold(hash, bench::FloatBits(p.x) << 32 | bench::FloatBits(p.z));
        hash = bench::Fold(hash, static_cast<std::uint64_t>(h->CurrentHealth()));
    }
    for (const engine::Ref<engine::GameObject>& clone : formation.Clones()) {
        const engine::Vector3 p = clone ? clone->transform().GetPosition() : engine::Vector3{};
        hash = bench::Fold(hash, bench::FloatBits(p.x) << 32 | bench::FloatBits(p.z));
    }
    return bench::Fold(hash, static_cast<std::uint64_t>(projectilesFired));
}

// The fight started through its button; false, with the reason given to `state`, when it cannot be.
bool StartFight(GameSession& game, benchmark::State& state)
{
    if (!game.ok) {
        state.SkipWithError(game.error.c_str());
        return false;
    }
    if (!game.StepUntil([&] { return game.FightReady(); }, 10) || !game.Tap("FightButton")) {
        state.SkipWithError("the fight could not be started");
        return false;
    }
    if (Formation() == nullptr) {
        state.SkipWithError("the squad has no clone formation");
        return false;
    }
    // Its probe, a network request every 5 s of real time, is the app's own work, not the field's.
    if (game::InternetCheckManager* monitor = game::InternetCheckManager::Instance()) monitor->SetEnabled(false);
    return true;
}

// Steps on until the enemy pool has made no enemy for `quietS` seconds (the field is at its
// high-water mark), for at most `limitS`; the seconds stepped.
double SettlePools(GameSession& game, double quietS, double limitS)
{
    const game::EnemyPoolManager* pool = game::EnemyPoolManager::Instance();
    std::size_t made = pool->TrackedCount();
    int quiet = 0, stepped = 0;
    for (; quiet < FramesIn(quietS) && stepped < FramesIn(limitS); ++stepped) {
        game.Step();
        quiet = pool->TrackedCount() == made ? quiet + 1 : 0;
        made = pool->TrackedCount();
    }
    return stepped * Frame;
}

// Steps the measured frames, one an iteration, and reports what they cost and did.
void Measure(benchmark::State& state, GameSession& game, game::ProjectileConfig* bullet)
{
    game::PlayerFormationManager& formation = *Formation();
    game::EnemyPoolManager* enemies = game::EnemyPoolManager::Instance();
    game::ProjectilePoolManager* projectiles = game::ProjectilePoolManager::Instance();
    Tally tally;
    bench::MeasuredFrames frames(static_cast<std::size_t>(state.max_iterations));
    std::int64_t projectilesFired = 0;
    double liveProjectiles = 0, liveEnemies = 0, liveClones = 0;
    int peakProjectiles = 0;
    const int warningsBefore = game.warnings + game.errors;
    for (auto _ : state) {
        frames.Step(game);
        projectilesFired += game::WeaponFireUtility::ProjectileSpawnsThisFrame();
        const int flying = projectiles->ActiveCount(bullet);
        liveProjectiles += flying;
        peakProjectiles = std::max(peakProjectiles, flying);
        liveEnemies += static_cast<double>(enemies->ActiveCount());
        liveClones += formation.CloneCount();
    }

    frames.Report(state);
    const auto measured = static_cast<double>(frames.Count());
    state.counters["liveProjectiles"] = liveProjectiles / measured;
    state.counters["peakProjectiles"] = peakProjectiles;
    state.counters["liveEnemies"] = liveEnemies / measured;
    state.counters["liveClones"] = liveClones / measured;
    state.counters["strikesPerSecond"] = static_cast<double>(tally.strikes) / (measured * Frame);
    state.counters["deathsPerSecond"] = static_cast<double>(tally.deaths) / (measured * Frame);
    state.counters["logWarnings"] = game.warnings + game.errors - warningsBefore;
    bench::ReportHash(state, EndStateHash(formation, projectilesFired));
    if (game::GameManager::Instance() == nullptr || !game::GameManager::Instance()->IsFightActive())
        state.SkipWithError("the fight ended while it was measured");
}

void BM_Crowd(benchmark::State& state)
{
    GameSession game = Boot(CrowdLevel(), true);
    if (!StartFight(game, state)) return;
    game::PlayerFormationManager* formation = Formation();
    // Strikes still run the whole routing, but none takes a clone: the crowd stays whole.
    if (auto* receiver = formation->gameObject().GetComponent<game::SquadPlayerDamageReceiver>()) {
        receiver->hitsPerClone = 1 << 30;
        receiver->SetEnabled(false); // its count starts afresh when it is enabled again
        receiver->SetEnabled(true);
    }
    // The gates stand three slots ahead and open at the first bullets; the clones come one a frame
    // per creation in flight.
    if (!game.StepUntil([&] { return formation->CloneCount() == Crowd; }, 90))
        return state.SkipWithError(("the gates raised " + std::to_string(formation->CloneCount()) + " clones").c_str());
    game.StepUntil([&] { return game::EnemyPoolManager::Instance()->ActiveCount() >= std::size_t{Field}; }, 30);
    const double settled = SettlePools(game, 5, 120);
    Measure(state, game, game::GameContent::Current()->Weapons().Find("pistol")->projectileConfig);
    state.counters["settleS"] = settled;
}
// 20 s of game time: one run of fixed length, so every run plays the same fight.
BENCHMARK(BM_Crowd)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_GateStorm(benchmark::State& state)
{
    GameSession game = Boot(StormLevel(), false);
    if (!StartFight(game, state)) return;
    game::WeaponConfig* shotgun = game::GameContent::Current()->Weapons().Find("shotgun");
    if (shotgun == nullptr) return state.SkipWithError("no shotgun in the content");
    game::EventManager::TriggerWeaponChangeRequested(shotgun);
    game.StepUntil([] { return false; }, 15); // the field fills, the pools grow
    Measure(state, game, shotgun->projectileConfig);
}
BENCHMARK(BM_GateStorm)->Iterations(1200)->Unit(benchmark::kMillisecond);

} // namespace
