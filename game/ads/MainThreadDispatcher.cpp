#include "game/ads/MainThreadDispatcher.h"

#include "engine/core/World.h"
#include "engine/platform/MainThread.h"

#include <cassert>
#include <utility>

namespace game {
namespace {

engine::MainThreadQueue& ExecutionQueue()
{
    // Left alive at exit: an ads thread may still post while the process ends.
    static engine::MainThreadQueue* const queue = new engine::MainThreadQueue(MainThreadDispatcher::MaxActionsPerFrame);
    return *queue;
}

} // namespace

void MainThreadDispatcher::Enqueue(engine::Action action) { ExecutionQueue().Post(std::move(action)); }

void MainThreadDispatcher::Enqueue(std::function<engine::Routine()> makeRoutine)
{
    if (!makeRoutine) {
        Enqueue(engine::Action());
        return;
    }
    Enqueue([make = std::move(makeRoutine)] { Instance()->StartRoutine(make()); });
}

MainThreadDispatcher* MainThreadDispatcher::Instance()
{
    engine::World* world = engine::World::Current();
    assert(world != nullptr && "MainThreadDispatcher::Instance needs a World: create one before asking");
    return _instance.GetOrCreate(*world, "MainThreadDispatcher");
}

std::size_t MainThreadDispatcher::PendingCount() { return ExecutionQueue().PendingCount(); }

void MainThreadDispatcher::Awake()
{
    if (!_instance.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
}

void MainThreadDispatcher::Update()
{
    if (_instance.Get() == this) ExecutionQueue().Drain();
}

void MainThreadDispatcher::OnDestroy() { _instance.Release(*this); }

} // namespace game
