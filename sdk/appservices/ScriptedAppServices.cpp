/*
 * Plays the app services from scripts, so a test decides when and how calls are answered, and
 * records what was asked. A call takes its next step under _mutex, and Answer either holds the
 * reply or posts it to the main-thread queue. The reply later changes the Shared data under that
 * struct's own mutex and then completes the operation or runs the callback. Steps must be scripted
 * before the call they are meant for.
 */
#include "sdk/appservices/ScriptedAppServices.h"

#include "engine/platform/MainThread.h"
#include "sdk/appservices/RemoteStore.h"

#include <utility>

namespace sdk::appservices {

// What the answers change: they run from the main-thread queue, possibly after the stand-in is gone.
struct ScriptedAppServices::Shared {
    // Separate from the object's _mutex: replies capture Shared and not the object, so this is the
    // lock they can still take after it is destroyed.
    std::mutex mutex;
    RemoteStore remote;
    std::shared_ptr<const App> app;
};

namespace {

// Delays by re-posting: an entry that runs posts the next with one frame less. With frames = 2,
// two relay entries run first and the answer is the third. The count equals frames as long as an
// entry posted during a drain waits for the next drain. Zero and negative values post the answer
// directly.
void PostAfter(int frames, std::function<void()> answer)
{
    if (frames <= 0) {
        engine::MainThreadQueue::Main().Post(std::move(answer));
        return;
    }
    engine::MainThreadQueue::Main().Post(
        [frames, answer = std::move(answer)]() mutable { PostAfter(frames - 1, std::move(answer)); });
}

// An empty error means success, so a step that should fail needs some text.
void Finish(engine::AsyncOperation op, const std::string& error)
{
    if (error.empty())
        op.Complete();
    else
        op.Fail(error);
}

} // namespace

ScriptedAppServices::ScriptedAppServices() : _shared(std::make_shared<Shared>()) {}
ScriptedAppServices::~ScriptedAppServices() = default;

// Takes the next step, or repeats the last one once the script has run out: steps A, B answer four
// calls as A, B, B, B. Before anything is scripted it returns the initial value of last. The
// caller holds _mutex.
template <class T>
T ScriptedAppServices::Next(std::deque<T>& script, T& last)
{
    if (!script.empty()) {
        last = std::move(script.front());
        script.pop_front();
    }
    return last;
}

// Call with _mutex held, as it may add to _held. A held answer loses its latency: ReleaseHeld
// posts it with no extra frames.
void ScriptedAppServices::Answer(int latencyFrames, bool held, std::function<void()> answer)
{
    if (held) {
        _held.push_back(std::move(answer));
        return;
    }
    PostAfter(latencyFrames, std::move(answer));
}

void ScriptedAppServices::ScriptCheck(ScriptedCheck check)
{
    std::lock_guard lock(_mutex);
    _checks.push_back(std::move(check));
}
void ScriptedAppServices::ScriptSetDefaults(ScriptedStep step)
{
    std::lock_guard lock(_mutex);
    _defaultsSteps.push_back(std::move(step));
}
void ScriptedAppServices::ScriptFetch(ScriptedStep step)
{
    std::lock_guard lock(_mutex);
    _fetchSteps.push_back(std::move(step));
}
void ScriptedAppServices::ScriptActivate(ScriptedStep step)
{
    std::lock_guard lock(_mutex);
    _activateSteps.push_back(std::move(step));
}
// Changes what later fetches bring; values already fetched or active stay as they are until the
// next Fetch and Activate have answered.
void ScriptedAppServices::SetServerValue(std::string key, std::string text)
{
    std::lock_guard lock(_mutex);
    _server[std::move(key)] = std::move(text);
}
void ScriptedAppServices::ClearServerValues()
{
    std::lock_guard lock(_mutex);
    _server.clear();
}

void ScriptedAppServices::ReleaseHeld()
{
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(_mutex);
        // The swap fixes the batch: an answer held after this point waits for the next release.
        held.swap(_held);
    }
    for (auto& answer : held) PostAfter(0, std::move(answer));
}

// Counts answers waiting for ReleaseHeld, not those already posted and waiting out their latency.
int ScriptedAppServices::HeldCount() const
{
    std::lock_guard lock(_mutex);
    return static_cast<int>(_held.size());
}

// Like the other call counters, this rises when the call is made, so it includes calls still
// unanswered or scripted to fail.
int ScriptedAppServices::CheckCalls() const
{
    std::lock_guard lock(_mutex);
    return _checkCalls;
}
int ScriptedAppServices::SetDefaultsCalls() const
{
    std::lock_guard lock(_mutex);
    return _defaultsCalls;
}
int ScriptedAppServices::FetchCalls() const
{
    std::lock_guard lock(_mutex);
    return _fetchCalls;
}
int ScriptedAppServices::ActivateCalls() const
{
    std::lock_guard lock(_mutex);
    return _activateCalls;
}
std::vector<int64_t> ScriptedAppServices::FetchExpiries() const
{
    std::lock_guard lock(_mutex);
    return _fetchExpiries;
}
// Reads the store, not the last call's argument: a SetDefaults that is held, delayed or failed
// does not show here.
RemoteDefaults ScriptedAppServices::LastDefaults() const
{
    std::lock_guard lock(_shared->mutex);
    return _shared->remote.defaults;
}
// Returns a copy made under the lock, so a test can walk through it while more events arrive.
std::vector<RecordedEvent> ScriptedAppServices::Events() const
{
    std::lock_guard lock(_mutex);
    return _events;
}
CrashRecord ScriptedAppServices::Crashes() const
{
    std::lock_guard lock(_mutex);
    return _crashes;
}

void ScriptedAppServices::CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done)
{
    std::lock_guard lock(_mutex);
    ++_checkCalls;
    const ScriptedCheck check = Next(_checks, _lastCheck);
    Answer(check.latencyFrames, check.held, [shared = _shared, result = check.result, done = std::move(done)] {
        // The app appears just for a completed check that found everything available; other
        // results reach done and leave it as it was. The lock ends before done runs, so done may
        // call DefaultApp.
        if (result.outcome == DependencyCheckResult::Outcome::Completed && result.status == DependencyStatus::Available) {
            std::lock_guard lock(shared->mutex);
            if (!shared->app) shared->app = std::make_shared<const App>();
        }
        if (done) done(result);
    });
}

std::shared_ptr<const App> ScriptedAppServices::DefaultApp() const
{
    std::lock_guard lock(_shared->mutex);
    return _shared->app;
}

void ScriptedAppServices::LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter)
{
    std::lock_guard lock(_mutex);
    _events.push_back({std::string(name), std::move(parameter)});
}

void ScriptedAppServices::SetCollectionEnabled(bool enabled)
{
    std::lock_guard lock(_mutex);
    _crashes.collectionEnabled = enabled;
}
void ScriptedAppServices::SetCustomKey(std::string_view key, std::string_view value)
{
    std::lock_guard lock(_mutex);
    _crashes.customKeys[std::string(key)] = std::string(value);
}
void ScriptedAppServices::SetUserId(std::string_view id)
{
    std::lock_guard lock(_mutex);
    _crashes.userId = std::string(id);
}
// Lines and non-fatals are recorded without a limit and even while collection is off, unlike
// LocalAppServices; a test that cares has to look at collectionEnabled too.
void ScriptedAppServices::Log(std::string_view line)
{
    std::lock_guard lock(_mutex);
    _crashes.logLines.emplace_back(line);
}
void ScriptedAppServices::RecordNonFatal(std::string_view message)
{
    std::lock_guard lock(_mutex);
    _crashes.nonFatals.emplace_back(message);
}

engine::AsyncOperation ScriptedAppServices::SetDefaults(RemoteDefaults defaults)
{
    std::lock_guard lock(_mutex);
    ++_defaultsCalls;
    const ScriptedStep step = Next(_defaultsSteps, _lastDefaults);
    engine::AsyncOperation op;
    Answer(step.latencyFrames, step.held, [shared = _shared, op, error = step.error, defaults = std::move(defaults)]() mutable {
        // A failed step discards the new defaults and keeps the earlier ones in force.
        if (error.empty()) {
            std::lock_guard lock(shared->mutex);
            shared->remote.defaults = std::move(defaults);
        }
        Finish(op, error);
    });
    return op;
}

engine::AsyncOperation ScriptedAppServices::Fetch(int64_t cacheExpirySeconds)
{
    std::lock_guard lock(_mutex);
    ++_fetchCalls;
    // The expiry is recorded but not acted on: there is no cache here, so repeated calls each use
    // a step whatever expiry they pass.
    _fetchExpiries.push_back(cacheExpirySeconds);
    const ScriptedStep step = Next(_fetchSteps, _lastFetch);
    engine::AsyncOperation op;
    // The server's values as they are at the call: a later SetServerValue is the next fetch's.
    Answer(step.latencyFrames, step.held, [shared = _shared, op, error = step.error, server = _server]() mutable {
        if (error.empty()) {
            std::lock_guard lock(shared->mutex);
            shared->remote.fetched = std::move(server);
        }
        Finish(op, error);
    });
    return op;
}

engine::AsyncOperation ScriptedAppServices::Activate()
{
    std::lock_guard lock(_mutex);
    ++_activateCalls;
    const ScriptedStep step = Next(_activateSteps, _lastActivate);
    engine::AsyncOperation op;
    Answer(step.latencyFrames, step.held, [shared = _shared, op, error = step.error] {
        if (error.empty()) {
            std::lock_guard lock(shared->mutex);
            // Copies what is fetched when the answer runs, not when Activate was called, so a
            // fetch answered in between is included. After a failed step the active values stay
            // unchanged.
            shared->remote.active = shared->remote.fetched;
        }
        Finish(op, error);
    });
    return op;
}

RemoteValue ScriptedAppServices::GetValue(std::string_view key) const
{
    // The lock covers the lookup and the building of the returned value, so a reply cannot replace
    // the maps halfway through.
    std::lock_guard lock(_shared->mutex);
    return _shared->remote.Get(key);
}

} // namespace sdk::appservices
