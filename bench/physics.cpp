// Cost of the trigger physics step with crowds of projectiles and enemies on the three-lane field
// (x -3 .. 3, z 0 .. 40), against a plain loop over every projectile-enemy pair of the same scene in
// the same run.
//
// A projectile is a trigger sphere of radius 0.15 on a body without gravity flying +z at 20 units a
// second; an enemy is a solid capsule (radius 0.4, height 1.8) with no body, as the game's are,
// walking -z at 1.5 units a second. Both wrap round at the field's ends. The projectile objects sit
// on one layer and the enemies on another, and the layer matrix lets only projectile-enemy pairs
// meet, as the game's does.
//
// Every iteration steps the physics world once (the measured time) and then runs the plain loop
// over the same state: each collider's world shape, then the bounds and exact test of every
// projectile against every enemy. Counters: the plain loop's time and the ratio, contacts of both
// (they must agree), enters, exits, heap allocations, and the time per collider.
//
// BM_ContactUpdate times the contact list's update alone (sort when needed, then the merge) on
// pairs like those of 20,000 x 500, found in delivery order, cell by cell (a crowd looked up cell
// by cell: each collider's pairs together and in order, the colliders out of order) or in any order.
//
// BM_ContactHash runs a smaller scene for 600 steps with every collider on the default layer, so
// nothing is filtered, and a listener on every projectile folding each notice it hears (step, which
// projectile, which other object, enter or exit) into a hash in delivery order: the hash and the
// contact counts are the same before and after a change to the engine that keeps its contract.

#include "engine/core/World.h"
#include "bench/StateHash.h"
#include "engine/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
std::atomic<std::size_t> g_allocations{0};
}

// Counts every allocation of the program. GCC flags malloc/free inside replaced operators once
// they are inlined into callers; the pairing is correct here, as it is the replacement itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace engine;

constexpr float FieldHalfWidth = 3;
constexpr float FieldLength = 40;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int ProjectileLayer = 8;
constexpr int EnemyLayer = 9;

// Folds every notice its projectile hears into a shared hash, in the order they are delivered.
class NoticeHash : public Component {
public:
    NoticeHash(std::uint64_t& hash, const std::uint64_t& step, std::uint64_t index)
        : _hash(hash), _step(step), _index(index)
    {
    }
    void OnTriggerEnter(Collider& other) override { Note(other, 1); }
    void OnTriggerExit(Collider& other) override { Note(other, 2); }

private:
    void Note(Collider& other, std::uint64_t kind)
    {
        _hash = bench::Fold(_hash, _step);
        _hash = bench::Fold(_hash, _index);
        _hash = bench::Fold(_hash, bench::FloatBits(other.transform().localPosition.x));
        _hash = bench::Fold(_hash, kind);
    }
    std::uint64_t& _hash;
    const std::uint64_t& _step;
    std::uint64_t _index;
};

struct Scene {
    World world;
    std::vector<Rigidbody*> bodies;
    std::vector<GameObject*> enemies;
    std::vector<Collider*> projectileColliders;
    std::vector<Collider*> enemyColliders;
    std::uint64_t noticeHash = bench::HashStart;
    std::uint64_t step = 0;

    Scene(int projectiles, int enemyCount, bool layered, bool hashNotices)
    {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> x(-FieldHalfWidth, FieldHalfWidth), z(0, FieldLength);
        for (int i = 0; i < projectiles; ++i) {
            GameObject& o = world.CreateObject("shot");
            if (layered) o.layer = ProjectileLayer;
            o.transform().localPosition = {x(rng), 1.0f, z(rng)};
            auto& c = o.AddComponent<SphereCollider>();
            c.radius = 0.15f;
            c.isTrigger = true;
            auto& b = o.AddComponent<Rigidbody>();
            b.useGravity = false;
            b.velocity = {0, 0, 20};
            if (hashNotices) o.AddComponent<NoticeHash>(noticeHash, step, static_cast<std::uint64_t>(i));
            bodies.push_back(&b);
            projectileColliders.push_back(&c);
        }
        for (int i = 0; i < enemyCount; ++i) {
            GameObject& o = world.CreateObject("enemy");
            if (layered) o.layer = EnemyLayer;
            o.transform().localPosition = {x(rng), 0, z(rng)};
            auto& c = o.AddComponent<CapsuleCollider>();
            c.radius = 0.4f;
            c.height = 1.8f;
            c.center = {0, 0.9f, 0};
            enemies.push_back(&o);
            enemyColliders.push_back(&c);
        }
        PhysicsWorld& physics = world.System<PhysicsWorld>();
        if (layered) {
            for (int layer = 0; layer < PhysicsWorld::LayerCount; ++layer) {
                physics.SetLayerCollision(ProjectileLayer, layer, layer == EnemyLayer);
                physics.SetLayerCollision(EnemyLayer, layer, layer == ProjectileLayer);
            }
        }
        world.time().deltaTime = FrameSeconds;
    }

    // Wraps the crowds round at the field's ends and walks the enemies (not part of the measured step).
    void Advance()
    {
        ++step;
        for (Rigidbody* b : bodies) {
            Vector3& p = b->transform().localPosition;
            if (p.z > FieldLength) p.z -= FieldLength;
        }
        for (GameObject* e : enemies) {
            Vector3& p = e->transform().localPosition;
            p.z -= 1.5f * FrameSeconds;
            if (p.z < 0) p.z += FieldLength;
        }
    }

    // The plain loop: every projectile against every enemy, bounds first, then the exact test.
    std::size_t PlainLoop(std::vector<WorldShape>& shots, std::vector<Bounds>& shotBounds,
                          std::vector<WorldShape>& foes, std::vector<Bounds>& foeBounds) const
    {
        shots.clear();
        shotBounds.clear();
        foes.clear();
        foeBounds.clear();
        for (const Collider* c : projectileColliders) {
            shots.push_back(c->GetWorldShape());
            shotBounds.push_back(ShapeBounds(shots.back()));
        }
        for (const Collider* c : enemyColliders) {
            foes.push_back(c->GetWorldShape());
            foeBounds.push_back(ShapeBounds(foes.back()));
        }
        std::size_t contacts = 0;
        for (std::size_t i = 0; i < shots.size(); ++i)
            for (std::size_t j = 0; j < foes.size(); ++j)
                if (shotBounds[i].Intersects(foeBounds[j]) && ShapesOverlap(shots[i], foes[j])) ++contacts;
        return contacts;
    }
};

// The engine's step and the plain loop over the same scene, one after the other in each iteration.
void BM_TriggerStep(benchmark::State& state)
{
    const auto projectiles = static_cast<int>(state.range(0));
    const auto enemies = static_cast<int>(state.range(1));
    Scene scene(projectiles, enemies, true, false);
    PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
    for (int i = 0; i < 60; ++i) { // grow every buffer to its working size
        physics.Step(FramePhase::Physics);
        scene.Advance();
    }
    std::vector<WorldShape> shots, foes;
    std::vector<Bounds> shotBounds, foeBounds;
    shots.reserve(projectiles);
    shotBounds.reserve(projectiles);
    foes.reserve(enemies);
    foeBounds.reserve(enemies);
    double plainSeconds = 0, engineSeconds = 0, pairs = 0, contacts = 0, plainContacts = 0, enters = 0, exits = 0,
           allocations = 0, mismatches = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocations.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        physics.Step(FramePhase::Physics);
        const auto stepped = std::chrono::steady_clock::now();
        allocations += static_cast<double>(g_allocations.load(std::memory_order_relaxed) - before);
        const std::size_t plain = scene.PlainLoop(shots, shotBounds, foes, foeBounds);
        const auto looped = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plain);
        const double engineStep = std::chrono::duration<double>(stepped - start).count();
        engineSeconds += engineStep;
        plainSeconds += std::chrono::duration<double>(looped - stepped).count();
        state.SetIterationTime(engineStep);
        const PhysicsWorld::StepStats& s = physics.LastStep();
        pairs += static_cast<double>(s.candidatePairs);
        contacts += static_cast<double>(s.contacts);
        plainContacts += static_cast<double>(plain);
        enters += static_cast<double>(s.enters);
        exits += static_cast<double>(s.exits);
        mismatches += s.contacts != plain ? 1 : 0;
        scene.Advance();
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    const auto n = static_cast<double>(state.iterations());
    state.counters["plainMs"] = plainSeconds / n * 1e3;
    state.counters["plainOverEngine"] = engineSeconds > 0 ? plainSeconds / engineSeconds : 0.0;
    state.counters["nsPerCollider"] = engineSeconds / n * 1e9 / (projectiles + enemies);
    state.counters["pairs"] = benchmark::Counter(pairs, avg);
    state.counters["contacts"] = benchmark::Counter(contacts, avg);
    state.counters["plainContacts"] = benchmark::Counter(plainContacts, avg);
    state.counters["contactMismatches"] = mismatches;
    state.counters["enters"] = benchmark::Counter(enters, avg);
    state.counters["exits"] = benchmark::Counter(exits, avg);
    state.counters["allocs"] = benchmark::Counter(allocations, avg);
}
// The four sizes of the goals, then the growth from 1,000 to 40,000 colliders against 300 enemies.
BENCHMARK(BM_TriggerStep)
    ->Args({500, 100})
    ->Args({2000, 300})
    ->Args({5000, 300})
    ->Args({20000, 500})
    ->Args({1000, 300})
    ->Args({10000, 300})
    ->Args({20000, 300})
    ->Args({40000, 300})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 600 steps of 2,000 projectiles and 300 enemies, nothing filtered by layer: the notices in
// delivery order, the contact counts and the end positions, folded into one hash.
void BM_ContactHash(benchmark::State& state)
{
    std::uint64_t hash = 0;
    double contacts = 0, enters = 0, exits = 0, pairs = 0;
    for (auto _ : state) {
        Scene scene(2000, 300, false, true);
        PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
        contacts = enters = exits = pairs = 0;
        for (int i = 0; i < 600; ++i) {
            physics.Step(FramePhase::Physics);
            const PhysicsWorld::StepStats& s = physics.LastStep();
            contacts += static_cast<double>(s.contacts);
            enters += static_cast<double>(s.enters);
            exits += static_cast<double>(s.exits);
            scene.noticeHash = bench::Fold(scene.noticeHash, s.contacts);
            scene.Advance();
        }
        hash = scene.noticeHash;
        for (const Rigidbody* b : scene.bodies) {
            const Vector3 p = b->transform().localPosition;
            hash = bench::Fold(hash, bench::FloatBits(p.x) << 32 | bench::FloatBits(p.z));
        }
    }
    bench::ReportHash(state, hash);
    state.counters["contacts"] = contacts;
    state.counters["enters"] = enters;
    state.counters["exits"] = exits;
}
BENCHMARK(BM_ContactHash)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four steps' pairs, each keeping about three in five of the step before: 20,000 places meeting
// 500, one to three pairs a place, about 37,500 a step.
enum class FoundOrder { Delivery, ByCell, Any };
void BM_ContactUpdate(benchmark::State& state)
{
    const auto order = static_cast<FoundOrder>(state.range(0));
    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> cellOf(20000);
    for (std::uint32_t& cell : cellOf) cell = static_cast<std::uint32_t>(rng() % 792);
    std::vector<Pair> pairs;
    for (std::uint32_t p = 0; p < 20000; ++p)
        for (std::uint32_t k = 0, n = rng() % 8 < 3 ? 1 : rng() % 4 == 0 ? 3 : 2; k < n; ++k)
            pairs.push_back({p, 20000 + static_cast<std::uint32_t>(rng() % 500)});
    pairs.resize(37500);
    std::vector<std::vector<Pair>> steps(4);
    for (std::vector<Pair>& step : steps) {
        for (Pair& pair : pairs)
            if (rng() % 100 >= 59) pair.second = 20000 + static_cast<std::uint32_t>(rng() % 500);
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        step = pairs;
        if (order == FoundOrder::ByCell)
            std::stable_sort(step.begin(), step.end(), [&cellOf](const Pair& x, const Pair& y) { return cellOf[x.first] < cellOf[y.first]; });
        else if (order == FoundOrder::Any)
            std::shuffle(step.begin(), step.end(), rng);
    }
    ContactList list;
    double began = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::vector<Pair>& step = steps[turn++ % steps.size()];
        list.BeginFinding();
        for (const auto& [a, b] : step) list.Found(a, b);
        const auto start = std::chrono::steady_clock::now();
        list.Update(20500);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        began += static_cast<double>(list.Began().size());
    }
    state.counters["began"] = benchmark::Counter(began, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ContactUpdate)
    ->ArgName("order")
    ->Arg(static_cast<int>(FoundOrder::Delivery))
    ->Arg(static_cast<int>(FoundOrder::ByCell))
    ->Arg(static_cast<int>(FoundOrder::Any))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// One sphere query over a crowd (each tests every registered collider).
void BM_OverlapSphere(benchmark::State& state)
{
    Scene scene(10000, 300, false, false);
    PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
    std::vector<Collider*> hits;
    hits.reserve(1024);
    for (auto _ : state) {
        physics.OverlapSphere({0, 1, 20}, 1, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

} // namespace
