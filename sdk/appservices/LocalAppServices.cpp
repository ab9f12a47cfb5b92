/*
 * Runs the app services on the local machine, with all mutable data in one State shared with the
 * callbacks still under way. Remote values travel from the HTTP response through ParseRemoteValues
 * on a worker into the fetched layer, and reach GetValue once Activate has copied them to the
 * active layer. That store has no lock and relies on main-thread use, while the crash context is
 * guarded by the mutex. Events and crash reports are appended as JSON lines during the call
 * itself.
 */
#include "sdk/appservices/LocalAppServices.h"

#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/WorkerPool.h"
#include "sdk/appservices/JsonLimits.h"
#include "sdk/appservices/JsonLinesFile.h"
#include "sdk/appservices/RemoteStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace sdk::appservices {
namespace {

using Json = nlohmann::json;

// Wall-clock time, for stamping records. Fetch measures age with steady_clock instead, so changing
// the system time does not disturb its cache.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Outside text may hold any bytes: bad UTF-8 is replaced rather than thrown on.
std::string Line(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Crash reporting may run inside a log hook, so a lost report is said on stderr, once, and never
// through the log.
void SayOnceReportsAreLost(std::atomic<bool>& said, const std::filesystem::path& path)
{
    // exchange returns the previous value, so when several threads fail at once just one of them
    // prints.
    if (said.exchange(true)) return;
    std::fprintf(stderr, "[warning] crash reports cannot be written to %s; later ones are lost too\n", path.c_str());
}

} // namespace

// Checks the limits before parsing, then flattens the top level of the object to text. For example
// {"a":"x","b":true,"c":[1, 2],"d":null} gives a = x, b = true, c = [1,2] and no entry for d, so a
// null key falls back to its default when read.
ParsedRemoteValues ParseRemoteValues(std::string_view body)
{
    ParsedRemoteValues parsed;
    if (!JsonWithinLimits(body, &parsed.error)) return parsed;
    // The false turns exceptions off: malformed text yields a discarded value, which is not an
    // object and so takes the error path below.
    const Json json = Json::parse(body, nullptr, false);
    if (!json.is_object()) {
        parsed.error = "the remote values are not a JSON object";
        return parsed;
    }
    for (const auto& [key, value] : json.items()) {
        if (value.is_null()) continue;
        // Strings are taken with get because dumping them would add quotes and escapes to the
        // value.
        parsed.values[key] = value.is_string() ? value.get<std::string>() : Line(value);
    }
    return parsed;
}

struct LocalAppServices::State {
    State(std::filesystem::path folder, ServicesSettings s)
        : settings(std::move(s)),
          analytics(folder / AnalyticsFileName, settings.reportFileMaxBytes),
          crashes(folder / CrashReportsFileName, settings.reportFileMaxBytes)
    {
    }

    // Must stay declared before the two files: members are initialised in declaration order, and
    // both files read reportFileMaxBytes from it.
    const ServicesSettings settings;
    JsonLinesFile analytics;
    JsonLinesFile crashes;

    // main thread
    RemoteStore remote;
    std::optional<std::chrono::steady_clock::time_point> lastFetch;
    std::vector<engine::HttpRequestHandle> fetches; // held until answered

    // any thread
    mutable std::mutex mutex;
    std::shared_ptr<const App> app;
    // Atomic so that Log and RecordNonFatal can leave early without taking the mutex.
    std::atomic<bool> collectionEnabled{false};
    std::map<std::string, std::string, std::less<>> customKeys;
    std::string userId;
    std::deque<std::string> logLines;
    std::atomic<bool> saidLost{false};
};

LocalAppServices::LocalAppServices()
{
    const std::filesystem::path folder = engine::DataFolder();
    LoadedServicesSettings loaded = LoadServicesSettings(folder);
    // Logging here can run hooks that ask for the platform, which is why Current() calls this
    // constructor without holding its lock.
    for (const std::string& problem : loaded.problems) engine::Log::Warning(problem);
    _state = std::make_shared<State>(folder, std::move(loaded.settings));
}

LocalAppServices::LocalAppServices(std::filesystem::path folder, ServicesSettings settings)
    : _state(std::make_shared<State>(std::move(folder), std::move(settings)))
{
}

LocalAppServices::~LocalAppServices() = default;

const ServicesSettings& LocalAppServices::Settings() const { return _state->settings; }

void LocalAppServices::CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done)
{
    // The callback owns a reference to State, so the answer still arrives if the services are
    // destroyed first.
    engine::MainThreadQueue::Main().Post([state = _state, done = std::move(done)] {
        {
            std::lock_guard lock(state->mutex);
            // Created before done runs, so done already sees it through DefaultApp. Later checks
            // keep the same object. The lock is released before done is called, because DefaultApp
            // takes the same mutex and it is not recursive.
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

void LocalAppServices::LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter)
{
    Json line{{"time_ms", NowMilliseconds()}, {"event", name}};
    if (parameter) line["params"] = Json{{parameter->name, parameter->value}};
    // The dump escapes line feeds inside strings, so an event stays on one line of the file
    // whatever its name holds.
    _state->analytics.Append(Line(line));
}

void LocalAppServices::SetCollectionEnabled(bool enabled) { _state->collectionEnabled = enabled; }

void LocalAppServices::SetCustomKey(std::string_view key, std::string_view value)
{
    std::lock_guard lock(_state->mutex);
    // The limit applies to new keys alone: with 64 keys stored, a known key can still be updated
    // while a 65th is ignored.
    auto it = _state->customKeys.find(key);
    if (it != _state->customKeys.end())
        it->second = std::string(value);
    else if (_state->customKeys.size() < MaxCustomKeys)
        _state->customKeys.emplace(std::string(key), std::string(value));
}

void LocalAppServices::SetUserId(std::string_view id)
{
    std::lock_guard lock(_state->mutex);
    _state->userId = std::string(id);
}

void LocalAppServices::Log(std::string_view line)
{
    if (!_state->collectionEnabled) return;
    std::lock_guard lock(_state->mutex);
    // At the limit the oldest line makes room, so after 65 lines the buffer holds the 2nd to the
    // 65th.
    if (_state->logLines.size() == MaxLogLines) _state->logLines.pop_front();
    _state->logLines.emplace_back(line);
}

void LocalAppServices::RecordNonFatal(std::string_view message)
{
    if (!_state->collectionEnabled) return;
    Json report{{"time_ms", NowMilliseconds()}, {"kind", "non_fatal"}, {"message", message}};
    {
        // The context is copied under the lock and the file written after it is released, so other
        // threads are not kept waiting on the disk. The log lines are cleared and so belong to one
        // report, even if its write fails; the user id and keys stay for the next.
        std::lock_guard lock(_state->mutex);
        report["user_id"] = _state->userId;
        report["keys"] = _state->customKeys;
        report["log"] = Json(_state->logLines);
        _state->logLines.clear();
    }
    if (!_state->crashes.Append(Line(report))) SayOnceReportsAreLost(_state->saidLost, _state->crashes.Path());
}

engine::AsyncOperation LocalAppServices::SetDefaults(RemoteDefaults defaults)
{
    engine::AsyncOperation op;
    engine::MainThreadQueue::Main().Post([state = _state, op, defaults = std::move(defaults)]() mutable {
        // Replaces the whole set rather than merging: a default missing from the new map is gone.
        state->remote.defaults = std::move(defaults);
        op.Complete();
    });
    return op;
}

engine::AsyncOperation LocalAppServices::Fetch(int64_t cacheExpirySeconds)
{
    engine::AsyncOperation op;
    State& s = *_state;
    // Without a source there is nothing new to fetch, as with a project that has no remote
    // template: the fetch succeeds and activation keeps the defaults in force.
    const auto now = std::chrono::steady_clock::now();
    // If the last good fetch was 10 seconds ago, an expiry of 3600 counts as fresh and 0 does not,
    // so 0 forces a request.
    const bool fresh = s.lastFetch && now - *s.lastFetch < std::chrono::seconds(cacheExpirySeconds);
    if (s.settings.remoteConfigUrl.empty() || fresh) {
        // Completed through the queue rather than at once, so the caller has the operation in hand
        // before it finishes.
        engine::MainThreadQueue::Main().Post([op]() mutable { op.Complete(); });
        return op;
    }
    // The address is the settings' own, never one a fetched value names.
    engine::HttpRequest request(engine::HttpMethod::Get, s.settings.remoteConfigUrl, s.settings.remoteConfigTimeoutSeconds);
    // The same bound JsonWithinLimits applies by default; raising just one of the two would not
    // let larger bodies through.
    request.maxBodyBytes = MaxOutsideJsonBytes;
    // Holds State weakly, so a request under way does not keep it alive after the services are
    // gone.
    request.onComplete = [weak = std::weak_ptr<State>(_state), op](const engine::HttpResponse& response) mutable {
        if (response.error != engine::HttpError::None || response.status >= 400) {
            op.Fail(response.error != engine::HttpError::None
                        ? std::string("remote configuration fetch failed: ") + response.errorText
                        : "remote configuration fetch failed with status " + std::to_string(response.status));
            return;
        }
        // Parsing runs on a worker so a large body does not stall a frame. The worker gets its own
        // copy of the body and touches no State; the second callback writes main-thread data and
        // so has to run there.
        engine::WorkerPool::Shared().Run([body = response.body] { return ParseRemoteValues(body); },
                                         [weak, op](engine::Result<ParsedRemoteValues> parsed) mutable {
                                             auto state = weak.lock();
                                             // The operation is failed rather than dropped, so
                                             // whoever waits on it still gets an answer.
                                             if (!state) return op.Fail("the app services were shut down");
                                             if (!parsed.Ok()) return op.Fail(parsed.Error());
                                             if (!parsed.Value().error.empty()) return op.Fail(parsed.Value().error);
                                             // Reached on success alone: after a failure the
                                             // earlier fetched values remain, and lastFetch is
                                             // unchanged, so the failed attempt does not count as
                                             // fresh.
                                             state->remote.fetched = std::move(parsed.Value().values);
                                             state->lastFetch = std::chrono::steady_clock::now();
                                             op.Complete();
                                         });
    };
    // Finished handles are cleared here, before a new one is added, so the list does not grow with
    // the number of fetches.
    std::erase_if(s.fetches, [](const engine::HttpRequestHandle& h) { return h.IsDone(); });
    s.fetches.push_back(engine::Http().Send(request));
    return op;
}

engine::AsyncOperation LocalAppServices::Activate()
{
    engine::AsyncOperation op;
    engine::MainThreadQueue::Main().Post([state = _state, op]() mutable {
        // Copied, not moved, so activating twice without a fetch changes nothing. The whole layer
        // is replaced: a key absent from the last fetch falls back to its default.
        state->remote.active = state->remote.fetched;
        op.Complete();
    });
    return op;
}

RemoteValue LocalAppServices::GetValue(std::string_view key) const { return _state->remote.Get(key); }

} // namespace sdk::appservices
