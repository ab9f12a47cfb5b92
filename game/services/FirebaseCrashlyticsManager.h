#pragma once
// Crash reporting: once the app services have started, switches collection on, sets the build and
// device keys and the per-install user id, and forwards every error the main thread logs as a
// non-fatal report, at most once per 5 s for the same message. The static operations report from
// game code on any thread; until the service starts their work waits in a bounded queue (past
// MaxPendingActions the oldest goes, said once).

#include <cstddef>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/platform/Log.h"

namespace game {

// Remembers when each log key was last reported, so a run of the same error is reported once per
// window. Trimmed of old keys when it passes MaxKeys.
class AutoReportThrottle {
public:
    static constexpr std::size_t MaxKeys = 256;
    static constexpr double WindowSeconds = 5.0;

    // True when `key` was reported less than WindowSeconds before `now`; otherwise `now` is stored.
    bool IsThrottled(const std::string& key, double now);
    std::size_t Count() const { return _lastReport.size(); }

private:
    std::unordered_map<std::string, double> _lastReport;
};

class FirebaseCrashlyticsManager : public engine::Component {
public:
    static constexpr const char* InstallIdPrefsKey = "firebase_crashlytics_install_id";
    static constexpr float AutoReportThrottleWindowSeconds = 5.0f;
    static constexpr std::size_t MaxPendingActions = 256;

    bool persistBetweenScenes = true; // keep the object across scene loads (read at creation)
    bool verboseLogging = false;      // log the start line and the start-up failure warning

    // ---- reporting from game code; any thread ----
    static void ReportNonFatal(std::exception_ptr exception, std::string context);
    static void ReportNonFatal(std::string message, std::string stackTrace);
    static void SetCustomKey(std::string key, std::string value);
    static void SetCustomKey(std::string key, const char* value); // a text, not a bool
    static void SetCustomKey(std::string key, int value);
    static void SetCustomKey(std::string key, float value);
    static void SetCustomKey(std::string key, bool value);
    static void SetUserId(std::string userId);

    static bool IsReady() { return _isReady.load(); }
    static std::size_t PendingActionCount();

    static void HandleFirebaseInitializationCompleted(bool success);
    // Receives the engine's log lines; forwards the main thread's errors once started.
    static void HandleLogMessageReceived(engine::LogLevel level, std::string_view text);

    // Tests: back to a fresh process (queue, throttle, flags and the log hook).
    static void ResetForTests();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void TryInitializeCrashlytics();
    static void ExecuteOrQueue(std::function<void()> action);
    static void FlushPendingActions();
    static void ExecuteSafely(const std::function<void()>& action);
    static std::string GetOrCreateInstallId();
    static void RemoveSubscriptions();
    static double Now();

    bool _isLive = false; // this component is the kept one

    static inline std::deque<std::function<void()>> PendingActions; // guarded by PendingActionsLock
    static inline std::mutex PendingActionsLock;
    static inline bool _overflowSaid = false;                       // guarded by PendingActionsLock
    static inline AutoReportThrottle RecentAutoReports;             // main thread
    static inline engine::KeptInstance<FirebaseCrashlyticsManager> _instance;
    static inline bool _isSubscribedToInitializer = false;          // main thread
    static inline bool _isSubscribedToLogMessages = false;          // main thread
    static inline engine::Log::HookId _logHook = 0;                 // main thread
    static inline std::atomic<bool> _isInitialized{false};
    static inline std::atomic<bool> _isReady{false};
    static inline std::atomic<bool> _isCollectionEnabled{false};
};

} // namespace game
