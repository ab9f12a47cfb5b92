/*
 * Sends logged errors and reports from game code to the crash reporting service. One kept
 * component ties itself to the start-up notice, while the queue, the flags and the reporting
 * operations are static and work without an instance. Game code goes through ExecuteOrQueue, which
 * runs an action at once when the service is ready and stores it otherwise;
 * TryInitializeCrashlytics sets up the service and then runs what was stored. Logged errors take
 * another path, through the log hook and the throttle, and are not queued.
 */
#include "game/services/FirebaseCrashlyticsManager.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/UniqueId.h"
#include "game/services/FirebaseInitializer.h"
#include "sdk/appservices/AppServices.h"

namespace game {

namespace {

sdk::appservices::ICrashReporting& Crash()
{
    return sdk::appservices::Current()->CrashReporting();
}

const char* LogTypeName(engine::LogLevel level)
{
    return level == engine::LogLevel::Error ? "Error" : engine::LogLevelName(level);
}

// Set while this thread forwards a log line: a report that itself logs an error must not come back
// through the hook.
thread_local bool forwardingLogLine = false;

} // namespace

// ---- throttle ----

bool AutoReportThrottle::IsThrottled(const std::string& key, double now)
{
    // A throttled call does not renew the stored time, so a steady error is still reported again.
    // Logged once a second from 0, it is reported at 0, 5 and 10, since a gap of exactly 5 is no
    // longer inside the window.
    if (auto it = _lastReport.find(key); it != _lastReport.end() && now - it->second < WindowSeconds) return true;
    _lastReport[key] = now;
    // Only entries older than the window go, so the map can stay above MaxKeys while many
    // different errors arrive within 5 seconds. The key just stored has age 0 and stays.
    if (_lastReport.size() > MaxKeys)
        std::erase_if(_lastReport, [now](const auto& entry) { return now - entry.second > WindowSeconds; });
    return false;
}

// ---- component ----

void FirebaseCrashlyticsManager::Awake()
{
    // A component that fails to claim the slot keeps _isLive false, so its other callbacks leave
    // the shared static subscriptions alone.
    if (!_instance.Claim(*this, engine::KeptDuplicate::DestroyComponent)) return;
    _isLive = true;
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());
}

void FirebaseCrashlyticsManager::OnEnable()
{
    if (!_isLive) return;
    // The handler is static and the flag is shared, so enabling the component again does not
    // register it twice.
    if (!_isSubscribedToInitializer) {
        FirebaseInitializer::OnInitializationCompleted.Add<&FirebaseCrashlyticsManager::HandleFirebaseInitializationCompleted>();
        _isSubscribedToInitializer = true;
    }
    // Covers services that were ready before this component was enabled.
    if (FirebaseInitializer::IsInitialized()) TryInitializeCrashlytics();
}

void FirebaseCrashlyticsManager::OnDisable()
{
    if (_isLive) RemoveSubscriptions();
}

void FirebaseCrashlyticsManager::OnDestroy()
{
    if (!_isLive) return;
    // OnDisable may already have done this; the flags make a second call harmless.
    RemoveSubscriptions();
    _instance.Release(*this);
}

void FirebaseCrashlyticsManager::RemoveSubscriptions()
{
    if (_isSubscribedToInitializer) {
        FirebaseInitializer::OnInitializationCompleted.Remove<&FirebaseCrashlyticsManager::HandleFirebaseInitializationCompleted>();
        _isSubscribedToInitializer = false;
    }
    if (_isSubscribedToLogMessages) {
        engine::Log::RemoveHook(_logHook);
        _isSubscribedToLogMessages = false;
    }
}

void FirebaseCrashlyticsManager::HandleFirebaseInitializationCompleted(bool success)
{
    if (success) {
        TryInitializeCrashlytics();
        return;
    }
    // The handler is static, so the verbose setting has to be read from the kept component, which
    // may be absent.
    const FirebaseCrashlyticsManager* live = _instance.Get();
    if (live != nullptr && live->verboseLogging)
        engine::Log::Warning("FirebaseCrashlyticsManager: Firebase initialization failed; Crashlytics remains inactive.");
}

void FirebaseCrashlyticsManager::TryInitializeCrashlytics()
{
    // The exchange tests and sets the flag in one step, so the set-up below runs once until
    // ResetForTests clears it.
    if (_isInitialized.exchange(true)) return;
    // Collection has to be on before _isReady is set: actions test this flag when they run, and
    // one started from another thread in between would drop its report.
    _isCollectionEnabled = true;
    Crash().SetCollectionEnabled(true);
    // Set before the flush. An action that missed it was pushed under the lock and is picked up by
    // the flush; in the opposite order, one pushed just after the flush would stay in the queue.
    _isReady = true;

    const engine::DeviceInfo device = engine::DeviceInfo::Current();
    Crash().SetCustomKey("app_version", device.appVersion);
    Crash().SetCustomKey("build_guid", device.buildGuid);
    Crash().SetCustomKey("engine_version", device.engineVersion);
    Crash().SetCustomKey("platform", device.platform);
    Crash().SetCustomKey("device_model", device.deviceModel);
    Crash().SetCustomKey("operating_system", device.operatingSystem);
    Crash().SetCustomKey("system_language", device.systemLanguage);
    if (const std::string id = GetOrCreateInstallId(); !id.empty()) Crash().SetUserId(id);
    if (!_isSubscribedToLogMessages) {
        _logHook = engine::Log::AddHook(&FirebaseCrashlyticsManager::HandleLogMessageReceived);
        _isSubscribedToLogMessages = true;
    }

    // Comes after the keys and the user id, so queued reports are recorded with them in place, and
    // a queued SetUserId reaches the service after the install id.
    FlushPendingActions();
    const FirebaseCrashlyticsManager* live = _instance.Get();
    if (live != nullptr && live->verboseLogging) engine::Log::Info("FirebaseCrashlyticsManager initialized.");
}

std::string FirebaseCrashlyticsManager::GetOrCreateInstallId()
{
    engine::Prefs& prefs = engine::Prefs::Default();
    std::string id = prefs.GetString(InstallIdPrefsKey, "");
    if (id.empty()) {
        id = engine::NewUniqueId();
        prefs.SetString(InstallIdPrefsKey, id);
        // Saved at once so that later runs find the same id instead of making a new one.
        prefs.Save();
    }
    return id;
}

double FirebaseCrashlyticsManager::Now()
{
    if (const engine::World* world = engine::World::Current()) return world->time().realtimeSinceStartup;
    // Without a world, time counts from the first call that gets here. The throttle needs only
    // differences between times, in seconds.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FirebaseCrashlyticsManager::HandleLogMessageReceived(engine::LogLevel level, std::string_view text)
{
    // The throttle and the platform's report belong to the main thread's lines.
    if (forwardingLogLine || !engine::IsMainThread()) return;
    if (!_isCollectionEnabled || level != engine::LogLevel::Error || text.empty()) return;
    const std::string key = std::string(LogTypeName(level)) + "|" + std::string(text) + "|";
    // Asked last, because IsThrottled stores the time when it lets a key through; lines filtered
    // out above must not use up a window.
    if (RecentAutoReports.IsThrottled(key, Now())) return;
    forwardingLogLine = true;
    Crash().RecordNonFatal(text);
    forwardingLogLine = false;
}

// ---- queued actions ----

void FirebaseCrashlyticsManager::ExecuteOrQueue(std::function<void()> action)
{
    if (!action) return;
    // Quick way without the lock, for the normal state after start-up.
    if (_isReady) return ExecuteSafely(action);
    bool dropped = false;
    {
        std::lock_guard lock(PendingActionsLock);
        // Tested again under the lock, since the service may have become ready after the first
        // test; without this the action could be stored after the flush and stay there.
        if (_isReady) return ExecuteSafely(action);
        // A start-up that never comes must not grow the queue for the whole run.
        if (PendingActions.size() >= MaxPendingActions) {
            PendingActions.pop_front();
            // True for the first drop alone, so the warning appears once however many actions are
            // lost.
            dropped = !_overflowSaid;
            _overflowSaid = true;
        }
        PendingActions.push_back(std::move(action));
    }
    // Logged after the lock is released, so code that runs on this log line can queue an action
    // without waiting for a mutex its own thread holds.
    if (dropped)
        engine::Log::Warning("FirebaseCrashlyticsManager: " + std::to_string(MaxPendingActions) +
                             " actions wait for the app services; dropping the oldest from now on.");
}

void FirebaseCrashlyticsManager::FlushPendingActions()
{
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(PendingActionsLock);
        // Taken out under the lock but run after it is released, so an action may itself call the
        // reporting operations, and other threads are not held up.
        actions.assign(std::make_move_iterator(PendingActions.begin()), std::make_move_iterator(PendingActions.end()));
        PendingActions.clear();
    }
    for (const auto& action : actions) ExecuteSafely(action);
}

void FirebaseCrashlyticsManager::ExecuteSafely(const std::function<void()>& action)
{
    // A throwing action ends here as a warning, so the rest of a flush still runs and game code
    // does not see the exception.
    try {
        action();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("FirebaseCrashlyticsManager action failed: ") + e.what());
    } catch (...) {
        engine::Log::Warning("FirebaseCrashlyticsManager action failed: unknown exception");
    }
}

std::size_t FirebaseCrashlyticsManager::PendingActionCount()
{
    std::lock_guard lock(PendingActionsLock);
    return PendingActions.size();
}

// ---- public operations ----

void FirebaseCrashlyticsManager::ReportNonFatal(std::exception_ptr exception, std::string context)
{
    if (!exception) return;
    // The captured exception_ptr keeps the exception alive until the action runs, possibly much
    // later and on another thread.
    ExecuteOrQueue([exception, context = std::move(context)] {
        // Tested when the action runs, not when it is queued; at the time of the call collection
        // may still be off.
        if (!_isCollectionEnabled) return;
        if (!context.empty()) Crash().Log(context);
        // An exception_ptr gives no direct access to its object, so it is thrown again here to
        // reach the message.
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            Crash().RecordNonFatal(e.what());
        } catch (...) {
            Crash().RecordNonFatal("unknown exception");
        }
    });
}

void FirebaseCrashlyticsManager::ReportNonFatal(std::string message, std::string stackTrace)
{
    if (message.empty()) return;
    ExecuteOrQueue([message = std::move(message), stackTrace = std::move(stackTrace)] {
        if (!_isCollectionEnabled) return;
        // The trace goes on the lines below the message; without one the message stands alone,
        // with no trailing line break.
        Crash().RecordNonFatal(stackTrace.empty() ? message : message + "\n" + stackTrace);
    });
}

void FirebaseCrashlyticsManager::SetCustomKey(std::string key, std::string value)
{
    ExecuteOrQueue([key = std::move(key), value = std::move(value)] {
        if (_isCollectionEnabled && !key.empty()) Crash().SetCustomKey(key, value);
    });
}

// Needed for string literals: a pointer converts to bool more readily than to std::string, so
// without this overload "abc" would be stored as "true". Null becomes an empty text.
void FirebaseCrashlyticsManager::SetCustomKey(std::string key, const char* value)
{
    SetCustomKey(std::move(key), std::string(value != nullptr ? value : ""));
}

void FirebaseCrashlyticsManager::SetCustomKey(std::string key, int value)
{
    SetCustomKey(std::move(key), std::to_string(value));
}

void FirebaseCrashlyticsManager::SetCustomKey(std::string key, float value)
{
    // The shortest text that reads back as the same float.
    char text[32];
    // to_chars writes no terminating zero, so the text is built from the returned end. 0.1f gives
    // "0.1", not the longer decimal form of its double value.
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    SetCustomKey(std::move(key), std::string(text, end));
}

void FirebaseCrashlyticsManager::SetCustomKey(std::string key, bool value)
{
    SetCustomKey(std::move(key), std::string(value ? "true" : "false"));
}

void FirebaseCrashlyticsManager::SetUserId(std::string userId)
{
    ExecuteOrQueue([userId = std::move(userId)] {
        // An empty id is dropped here, so the id set at start-up stays in place.
        if (_isCollectionEnabled && !userId.empty()) Crash().SetUserId(userId);
    });
}

void FirebaseCrashlyticsManager::ResetForTests()
{
    // Done first, while the flags still tell what is registered. The claimed instance and the
    // stored install id are left as they are.
    RemoveSubscriptions();
    {
        std::lock_guard lock(PendingActionsLock);
        PendingActions.clear();
        _overflowSaid = false;
    }
    RecentAutoReports = AutoReportThrottle();
    _isInitialized = false;
    _isReady = false;
    _isCollectionEnabled = false;
}

} // namespace game
