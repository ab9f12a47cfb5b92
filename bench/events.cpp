// Cost of the event hub: a raise by handler count, and a subscribe/unsubscribe pair by list size.

#include "engine/core/Notice.h"
#include "game/core/EventManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Counter {
    std::int64_t hits = 0;
    void Hit(int value) { hits += value; }
    void HitEnemyDied() { hits += 1; }
};

void BM_RaiseNotice(benchmark::State& state)
{
    engine::Notice<int> notice;
    std::vector<Counter> handlers(static_cast<std::size_t>(state.range(0)));
    for (Counter& c : handlers) notice.Add<&Counter::Hit>(&c);
    for (auto _ : state) {
        notice.Raise(1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (Counter& c : handlers) notice.Remove<&Counter::Hit>(&c);
}
BENCHMARK(BM_RaiseNotice)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

// Through a raiser of the hub, as the game calls it.
void BM_TriggerEnemyDied(benchmark::State& state)
{
    std::vector<Counter> handlers(static_cast<std::size_t>(state.range(0)));
    for (Counter& c : handlers) game::EventManager::OnEnemyDied.Add<&Counter::HitEnemyDied>(&c);
    for (auto _ : state) {
        game::EventManager::TriggerEnemyDied();
        benchmark::ClobberMemory();
    }
    for (Counter& c : handlers) game::EventManager::OnEnemyDied.Remove<&Counter::HitEnemyDied>(&c);
}
BENCHMARK(BM_TriggerEnemyDied)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

// A guarded raiser that refuses: the guard alone.
void BM_TriggerClonesAddedRefused(benchmark::State& state)
{
    Counter c;
    game::EventManager::OnClonesAdded.Add<&Counter::Hit>(&c);
    for (auto _ : state) {
        game::EventManager::TriggerClonesAdded(0);
        benchmark::ClobberMemory();
    }
    game::EventManager::OnClonesAdded.Remove<&Counter::Hit>(&c);
}
BENCHMARK(BM_TriggerClonesAddedRefused);

// One subscribe and one unsubscribe (a component enabled and disabled) on a list that already
// holds range(0) handlers; each change copies the list.
void BM_AddRemove(benchmark::State& state)
{
    engine::Notice<int> notice;
    std::vector<Counter> others(static_cast<std::size_t>(state.range(0)));
    for (Counter& c : others) notice.Add<&Counter::Hit>(&c);
    Counter mine;
    for (auto _ : state) {
        notice.Add<&Counter::Hit>(&mine);
        notice.Remove<&Counter::Hit>(&mine);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    for (Counter& c : others) notice.Remove<&Counter::Hit>(&c);
}
BENCHMARK(BM_AddRemove)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

} // namespace
