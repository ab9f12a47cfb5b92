#pragma once
// The app-services platform the game talks to: start-up check, analytics, crash reporting and
// remote configuration. A real binding implements IAppServices; the game reaches the one in force
// through Current() for every call, so tests swap in a ScriptedAppServices and the desktop build
// runs the local implementation.
//
// Threads: CheckAndFixDependencies and the remote-configuration steps answer on the main thread
// (through the engine's main-thread queue, drained once a frame by World::Step). Analytics and the
// remote reads are for the main thread; crash reporting may be called from any thread.

#include "engine/core/AsyncOperation.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sdk::appservices {

// ---- start-up ----

// What the platform reports about the libraries and services it needs on this device.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,   // the service is switched off on the device
    UnavailableInvalid,    // the installed service is broken
    UnavailableMissing,    // the service is not installed
    UnavailablePermission, // the app may not use it
    UnavailableUpdating,   // an update is under way
    UnavailableOther,
};
// "Available", "UnavailableDisabled", ...: the name the start-up logs.
std::string_view DependencyStatusName(DependencyStatus status);

// The answer of the dependency check: it failed (with a reason), was cancelled, or completed with
// a status, which may still be other than Available.
struct DependencyCheckResult {
    enum class Outcome { Completed, Failed, Cancelled };
    Outcome outcome = Outcome::Completed;
    DependencyStatus status = DependencyStatus::Available;
    std::string error; // the failure's text when outcome is Failed

    static DependencyCheckResult Available() { return {}; }
    static DependencyCheckResult Unavailable(DependencyStatus s) { return {Outcome::Completed, s, {}}; }
    static DependencyCheckResult Failure(std::string text) { return {Outcome::Failed, DependencyStatus::UnavailableOther, std::move(text)}; }
    static DependencyCheckResult Cancelled() { return {Outcome::Cancelled, DependencyStatus::UnavailableOther, {}}; }
};

// The platform's default app object, present once the platform has started.
struct App {
    std::string name = "[DEFAULT]";
};

// ---- analytics ----

struct AnalyticsParameter {
    std::string name;
    int64_t value = 0;
    bool operator==(const AnalyticsParameter&) const = default;
};

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // Main thread.
    virtual void LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter) = 0;
    void LogEvent(std::string_view name) { LogEvent(name, std::nullopt); }
    void LogEvent(std::string_view name, std::string_view parameterName, int64_t value)
    {
        LogEvent(name, AnalyticsParameter{std::string(parameterName), value});
    }
};

// ---- crash reporting ----

// Every call is safe from any thread and never re-enters the engine's log hooks, so it may be
// called from inside one.
class ICrashReporting {
public:
    virtual ~ICrashReporting() = default;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void SetCustomKey(std::string_view key, std::string_view value) = 0;
    virtual void SetUserId(std::string_view id) = 0;
    virtual void Log(std::string_view line) = 0;     // a line attached to the next report
    virtual void RecordNonFatal(std::string_view message) = 0;
};

// ---- remote configuration ----

using RemoteDefault = std::variant<std::string, bool, int64_t>;
using RemoteDefaults = std::map<std::string, RemoteDefault, std::less<>>;

// Where a value read from remote configuration came from.
enum class ValueSource { Static, Default, Remote };

// One value as the service holds it: always text, read as the type the caller wants. Outside
// input: a caller uses it as data, never as a path or a command.
class RemoteValue {
public:
    RemoteValue() = default;
    RemoteValue(std::string text, ValueSource source) : _text(std::move(text)), _source(source) {}

    const std::string& StringValue() const { return _text; }
    // "1", "true", "t", "yes", "y", "on" (any case) are true; everything else false.
    bool BooleanValue() const;
    // The whole text as a decimal 64-bit integer (optional sign, no spaces); 0 when it is not one.
    int64_t LongValue() const;
    ValueSource Source() const { return _source; }

private:
    std::string _text;
    ValueSource _source = ValueSource::Static;
};

// The text a default is held as: bools as "true"/"false", integers in decimal.
std::string RemoteDefaultText(const RemoteDefault& value);

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Each operation completes on the main thread; a failed one carries the reason.
    virtual engine::AsyncOperation SetDefaults(RemoteDefaults defaults) = 0;
    // Fetches from the remote source unless the last fetch is younger than `cacheExpirySeconds`.
    virtual engine::AsyncOperation Fetch(int64_t cacheExpirySeconds) = 0;
    // Makes the last fetched values the ones read.
    virtual engine::AsyncOperation Activate() = 0;
    // The activated value, else the default, else an empty Static value. Main thread.
    virtual RemoteValue GetValue(std::string_view key) const = 0;
};

// ---- the platform ----

class IAppServices {
public:
    virtual ~IAppServices() = default;
    // Checks (and where it can, fixes) what the platform needs; `done` runs once on the main thread.
    virtual void CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done) = 0;
    // The default app object: empty until a check has answered Available.
    virtual std::shared_ptr<const App> DefaultApp() const = 0;
    virtual IAnalytics& Analytics() = 0;
    virtual ICrashReporting& CrashReporting() = 0;
    virtual IRemoteConfig& RemoteConfig() = 0;
};

// The platform in force; any thread. A fresh process uses the local implementation.
std::shared_ptr<IAppServices> Current();
// Replaces it (tests install a ScriptedAppServices). Null goes back to the local implementation.
void SetCurrent(std::shared_ptr<IAppServices> services);

} // namespace sdk::appservices
