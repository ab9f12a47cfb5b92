#pragma once
// A stand-in of the app-services platform that tests drive: every asynchronous step answers with
// a scripted outcome after a scripted number of frames, or is held until the test releases it,
// and every call is recorded.
//
//   auto services = std::make_shared<sdk::appservices::ScriptedAppServices>();
//   services->ScriptCheck({sdk::appservices::DependencyCheckResult::Available(), 2});
//   services->SetServerValue("ads_enabled", "false");
//   sdk::appservices::SetCurrent(services);
//
// Latency counts drains of the engine's main-thread queue: World::Step drains it once a frame, so
// a latency of N answers during the Nth frame stepped after the call (0: the next drain).

#include "sdk/appservices/AppServices.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace sdk::appservices {

struct ScriptedCheck {
    DependencyCheckResult result = DependencyCheckResult::Available();
    int latencyFrames = 0;
    bool held = false; // answers only on ReleaseHeld()
};

struct ScriptedStep {
    std::string error; // empty: the step succeeds
    int latencyFrames = 0;
    bool held = false;
};

struct RecordedEvent {
    std::string name;
    std::optional<AnalyticsParameter> parameter;
    bool operator==(const RecordedEvent&) const = default;
};

// What crash reporting was told, in order of arrival.
struct CrashRecord {
    bool collectionEnabled = false;
    std::map<std::string, std::string, std::less<>> customKeys;
    std::string userId;
    std::vector<std::string> logLines;
    std::vector<std::string> nonFatals;
};

class ScriptedAppServices final : public IAppServices, IAnalytics, ICrashReporting, IRemoteConfig {
public:
    ScriptedAppServices();
    ~ScriptedAppServices() override;

    // ---- script: each call takes the next scripted answer; with none left, the last one repeats
    // (the defaults are immediate successes) ----
    void ScriptCheck(ScriptedCheck check);
    void ScriptSetDefaults(ScriptedStep step);
    void ScriptFetch(ScriptedStep step);
    void ScriptActivate(ScriptedStep step);
    // The remote source's values, taken by the next successful fetch.
    void SetServerValue(std::string key, std::string text);
    void ClearServerValues();

    // Answers every held step now (on the next drain), in the order they were called.
    void ReleaseHeld();
    int HeldCount() const;

    // ---- records ----
    int CheckCalls() const;
    int SetDefaultsCalls() const;
    int FetchCalls() const;
    int ActivateCalls() const;
    std::vector<int64_t> FetchExpiries() const;
    RemoteDefaults LastDefaults() const;
    std::vector<RecordedEvent> Events() const;
    CrashRecord Crashes() const; // a copy, so any thread may read while others report

    // ---- IAppServices ----
    void CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done) override;
    std::shared_ptr<const App> DefaultApp() const override;
    IAnalytics& Analytics() override { return *this; }
    ICrashReporting& CrashReporting() override { return *this; }
    IRemoteConfig& RemoteConfig() override { return *this; }

    // ---- IAnalytics ----
    using IAnalytics::LogEvent;
    void LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter) override;

    // ---- ICrashReporting ----
    void SetCollectionEnabled(bool enabled) override;
    void SetCustomKey(std::string_view key, std::string_view value) override;
    void SetUserId(std::string_view id) override;
    void Log(std::string_view line) override;
    void RecordNonFatal(std::string_view message) override;

    // ---- IRemoteConfig ----
    engine::AsyncOperation SetDefaults(RemoteDefaults defaults) override;
    engine::AsyncOperation Fetch(int64_t cacheExpirySeconds) override;
    engine::AsyncOperation Activate() override;
    RemoteValue GetValue(std::string_view key) const override;

private:
    struct Shared;

    template <class T>
    static T Next(std::deque<T>& script, T& last);
    // Runs `answer` on the main thread after `latencyFrames` drains, or keeps it for ReleaseHeld.
    void Answer(int latencyFrames, bool held, std::function<void()> answer);

    mutable std::mutex _mutex;
    std::shared_ptr<Shared> _shared; // the state answers write; outlives this object in the queue
    std::deque<ScriptedCheck> _checks;
    ScriptedCheck _lastCheck;
    std::deque<ScriptedStep> _defaultsSteps, _fetchSteps, _activateSteps;
    ScriptedStep _lastDefaults, _lastFetch, _lastActivate;
    std::map<std::string, std::string, std::less<>> _server;
    std::vector<std::function<void()>> _held;
    int _checkCalls = 0, _defaultsCalls = 0, _fetchCalls = 0, _activateCalls = 0;
    std::vector<int64_t> _fetchExpiries;
    std::vector<RecordedEvent> _events;
    CrashRecord _crashes;
};

} // namespace sdk::appservices
