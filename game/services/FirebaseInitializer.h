#pragma once
// Starts the app-services platform (analytics, crash reporting, remote configuration) once per
// process, at the first online result of the connectivity monitor, and announces the outcome.
// A failure is final for the process: the start-up is never tried again.

#include <atomic>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Notice.h"
#include "engine/core/Subscriptions.h"

namespace sdk::appservices {
struct App;
struct DependencyCheckResult;
}

namespace game {

class FirebaseInitializer : public engine::Component {
public:
    // The live initializer, or nullptr.
    static FirebaseInitializer* Instance() { return _kept.Get(); }
    // The platform started successfully in this process. Any thread.
    static bool IsInitialized() { return _isInitialized.load(); }
    // Raised once per process with the outcome (success), on the main thread.
    static constinit inline engine::Notice<bool> OnInitializationCompleted;

    bool persistBetweenScenes = true; // keep the object across scene loads (read at creation)
    bool verboseLogging = false;      // log the success line

    void HandleInternetAvailabilityChanged(bool isOnline);
    // Starts the platform when the monitor already knows the device is online.
    void TryInitializeIfOnline();
    void TryInitialize();

    // Tests: back to "not started" as in a fresh process.
    static void ResetForTests();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static void Complete(const sdk::appservices::DependencyCheckResult& result, bool verbose);

    static inline std::atomic<bool> _isInitialized{false};
    static inline std::atomic<bool> _initializationStarted{false};
    static inline std::atomic<bool> _initializationCompleted{false};
    static inline std::shared_ptr<const sdk::appservices::App> _firebaseApp; // main thread
    bool _listeningToInternet = false;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<FirebaseInitializer> _kept;
};

} // namespace game
