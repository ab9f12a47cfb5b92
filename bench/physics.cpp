// Cost of the physics step with thousands of moving trigger spheres (projectile-like bodies)
// spread over a 200 x 200 field, plus a few hundred static trigger boxes (gates and pickups).
// Counters are per step: pairs the broadphase handed on, overlapping contacts, enters, exits,
// and heap allocations (zero once the buffers have grown).

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

constexpr float HalfField = 100;
constexpr float FrameSeconds = 1.0f / 60.0f;

struct Scene {
    World world;
    std::vector<Rigidbody*> bodies;

    Scene(int movers, int statics)
    {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> pos(-HalfField, HalfField), angle(0, 2 * Pi), speed(2, 12),
            size(1, 6);
        for (int i = 0; i < movers; ++i) {
            GameObject& o = world.CreateObject("shot");
            o.transform().localPosition = {pos(rng), 0.5f, pos(rng)};
            auto& c = o.AddComponent<SphereCollider>();
            c.radius = 0.25f;
            c.isTrigger = true;
            auto& b = o.AddComponent<Rigidbody>();
            b.useGravity = false;
            const float a = angle(rng), s = speed(rng);
            b.velocity = {std::cos(a) * s, 0, std::sin(a) * s};
            bodies.push_back(&b);
        }
        for (int i = 0; i < statics; ++i) {
            GameObject& o = world.CreateObject("gate");
            o.transform().localPosition = {pos(rng), 1, pos(rng)};
            o.transform().localRotation = Quaternion::Euler(0, angle(rng) * Rad2Deg, 0);
            auto& c = o.AddComponent<BoxCollider>();
            c.size = {size(rng), 2, 0.5f};
            c.isTrigger = true;
        }
    }

    // Keeps the crowd on the field by bouncing off its edges (not part of the measured step).
    void Bounce()
    {
        for (Rigidbody* b : bodies) {
            const Vector3 p = b->transform().localPosition;
            auto outward = [](float pos, float vel) {
                return (pos > HalfField && vel > 0) || (pos < -HalfField && vel < 0);
            };
            if (outward(p.x, b->velocity.x)) b->velocity.x = -b->velocity.x;
            if (outward(p.z, b->velocity.z)) b->velocity.z = -b->velocity.z;
        }
    }
};

struct Totals {
    double pairs = 0, contacts = 0, enters = 0, exits = 0, allocations = 0;
    void Add(const PhysicsWorld::StepStats& s, std::size_t allocs)
    {
        pairs += static_cast<double>(s.candidatePairs);
        contacts += static_cast<double>(s.contacts);
        enters += static_cast<double>(s.enters);
        exits += static_cast<double>(s.exits);
        allocations += static_cast<double>(allocs);
    }
    void Report(benchmark::State& state, const PhysicsWorld& physics) const
    {
        const auto avg = benchmark::Counter::kAvgIterations;
        state.counters["pairs"] = benchmark::Counter(pairs, avg);
        state.counters["contacts"] = benchmark::Counter(contacts, avg);
        state.counters["enters"] = benchmark::Counter(enters, avg);
        state.counters["exits"] = benchmark::Counter(exits, avg);
        state.counters["allocs"] = benchmark::Counter(allocations, avg);
        state.counters["colliders"] = static_cast<double>(physics.LastStep().colliders);
    }
};

// The physics step alone, as the World runs it in FramePhase::Physics.
void BM_PhysicsStep(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
    scene.world.time().deltaTime = FrameSeconds;
    for (int i = 0; i < 120; ++i) { // grow every buffer to its working size
        physics.Step(FramePhase::Physics);
        scene.Bounce();
    }
    Totals totals;
    for (auto _ : state) {
        const std::size_t before = g_allocations.load(std::memory_order_relaxed);
        physics.Step(FramePhase::Physics);
        const std::size_t allocs = g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        totals.Add(physics.LastStep(), allocs);
        scene.Bounce();
        state.ResumeTiming();
    }
    totals.Report(state, physics);
}
BENCHMARK(BM_PhysicsStep)->Args({10000, 300})->Args({2500, 300})->Args({20000, 300})->Unit(benchmark::kMillisecond);

// A whole frame of the World, for scale: the physics step plus the frame's other passes over
// the same components.
void BM_WorldFrame(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
    scene.world.StepFrames(120, FrameSeconds);
    Totals totals;
    for (auto _ : state) {
        scene.world.Step(FrameSeconds);
        state.PauseTiming();
        totals.Add(physics.LastStep(), 0);
        scene.Bounce();
        state.ResumeTiming();
    }
    totals.Report(state, physics);
}
BENCHMARK(BM_WorldFrame)->Args({10000, 300})->Unit(benchmark::kMillisecond);

// One sphere query over the crowd (each tests every registered collider).
void BM_OverlapSphere(benchmark::State& state)
{
    Scene scene(10000, 300);
    PhysicsWorld& physics = scene.world.System<PhysicsWorld>();
    std::vector<Collider*> hits;
    hits.reserve(1024);
    for (auto _ : state) {
        physics.OverlapSphere({0, 0, 0}, 3, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

} // namespace
