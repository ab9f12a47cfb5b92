#include "sdk/appservices/LocalAppServices.h"

#include "engine/platform/MainThread.h"
#include "sdk/appservices/RemoteStore.h"

#include <utility>

namespace sdk::appservices {

struct LocalAppServices::State {
    mutable std::mutex mutex;
    std::shared_ptr<const App> app;
    RemoteStore remote;
};

LocalAppServices::LocalAppServices() : _state(std::make_shared<State>()) {}
LocalAppServices::~LocalAppServices() = default;

void LocalAppServices::CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done)
{
    engine::MainThreadQueue::Main().Post([state = _state, done = std::move(done)] {
        {
            std::lock_guard lock(state->mutex);
            if (!state->app) state->app = std::make_shared<const App>();
        }
        if (done) done(DependencyCheckResult::Available());
    });
}

std::shared_ptr<const App> LocalAppServices::DefaultApp() const
{
    std::lock_guard lock(_state->mutex);
    return _state->app;
}

void LocalAppServices::LogEvent(std::string_view, std::optional<AnalyticsParameter>) {}

void LocalAppServices::SetCollectionEnabled(bool) {}
void LocalAppServices::SetCustomKey(std::string_view, std::string_view) {}
void LocalAppServices::SetUserId(std::string_view) {}
void LocalAppServices::Log(std::string_view) {}
void LocalAppServices::RecordNonFatal(std::string_view) {}

engine::AsyncOperation LocalAppServices::SetDefaults(RemoteDefaults defaults)
{
    engine::AsyncOperation op;
    engine::MainThreadQueue::Main().Post([state = _state, op, defaults = std::move(defaults)]() mutable {
        {
            std::lock_guard lock(state->mutex);
            state->remote.defaults = std::move(defaults);
        }
        op.Complete();
    });
    return op;
}

engine::AsyncOperation LocalAppServices::Fetch(int64_t)
{
    engine::AsyncOperation op;
    engine::MainThreadQueue::Main().Post([op]() mutable { op.Fail("no remote configuration source is set"); });
    return op;
}

engine::AsyncOperation LocalAppServices::Activate()
{
    engine::AsyncOperation op;
    engine::MainThreadQueue::Main().Post([state = _state, op]() mutable {
        {
            std::lock_guard lock(state->mutex);
            state->remote.active = state->remote.fetched;
        }
        op.Complete();
    });
    return op;
}

RemoteValue LocalAppServices::GetValue(std::string_view key) const
{
    std::lock_guard lock(_state->mutex);
    return _state->remote.Get(key);
}

} // namespace sdk::appservices
