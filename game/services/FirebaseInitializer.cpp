/*
 * Runs the app-services dependency check once the device is known to be online, then publishes
 * whether the default app could be obtained. Awake subscribes to the monitor and also tries at
 * once; both paths meet in TryInitializeIfOnline, which moves on to TryInitialize only after a
 * resolved online result. The started and completed flags are static, so they outlive the
 * component, and Complete is static as well because it may run after the component has been
 * destroyed.
 */
#include "game/services/FirebaseInitializer.h"

#include <string>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/services/InternetCheckManager.h"
#include "sdk/appservices/AppServices.h"

namespace game {

using sdk::appservices::DependencyCheckResult;

void FirebaseInitializer::Awake()
{
    if (!_kept.Claim(*this)) return;
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());
    if (InternetCheckManager* monitor = InternetCheckManager::EnsureInstance()) monitor->RequestImmediateCheck();
    if (!_listeningToInternet) {
        _subscriptions.Add<&FirebaseInitializer::HandleInternetAvailabilityChanged>(
            InternetCheckManager::OnInternetAvailabilityChanged, this);
        _listeningToInternet = true;
    }
    // The notice is raised for the first result and for changes only, so a monitor that was
    // already online would not announce it again; this direct call covers that case.
    TryInitializeIfOnline();
}

void FirebaseInitializer::OnDestroy()
{
    _subscriptions.Clear();
    _listeningToInternet = false;
    _kept.Release(*this);
}

void FirebaseInitializer::HandleInternetAvailabilityChanged(bool isOnline)
{
    if (isOnline) TryInitializeIfOnline();
}

void FirebaseInitializer::TryInitializeIfOnline()
{
    if (_initializationStarted || _initializationCompleted) return;
    InternetCheckManager* monitor = InternetCheckManager::EnsureInstance();
    if (monitor != nullptr && monitor->HasResolvedInitialStatus() && monitor->IsInternetAvailable()) TryInitialize();
}

void FirebaseInitializer::TryInitialize()
{
    // exchange returns the old value: the first caller sees false and goes on, a second sees true
    // and leaves.
    if (_initializationCompleted || _initializationStarted.exchange(true)) return;
    // The answer may come after this initializer is gone: it touches only the process-wide state.
    sdk::appservices::Current()->CheckAndFixDependencies(
        [verbose = verboseLogging](DependencyCheckResult result) { Complete(result, verbose); });
}

void FirebaseInitializer::Complete(const DependencyCheckResult& result, bool verbose)
{
    bool success = false;
    switch (result.outcome) {
    case DependencyCheckResult::Outcome::Failed:
        engine::Log::Error("Firebase initialization failed: " + result.error);
        break;
    case DependencyCheckResult::Outcome::Cancelled:
        engine::Log::Error("Firebase initialization was canceled.");
        break;
    case DependencyCheckResult::Outcome::Completed:
        if (result.status != sdk::appservices::DependencyStatus::Available) {
            engine::Log::Error("Firebase dependencies are not available: " +
                               std::string(sdk::appservices::DependencyStatusName(result.status)));
            break;
        }
        _firebaseApp = sdk::appservices::Current()->DefaultApp();
        // An available status is not enough: a null default app still counts as failure.
        success = _firebaseApp != nullptr;
        _isInitialized = success;
        if (success && verbose) engine::Log::Info("Firebase initialized successfully.");
        break;
    }
    // Set before the raise, so a listener that calls back into TryInitialize returns at once.
    _initializationCompleted = true;
    OnInitializationCompleted.Raise(success);
}

void FirebaseInitializer::ResetForTests()
{
    _isInitialized = false;
    _initializationStarted = false;
    _initializationCompleted = false;
    _firebaseApp.reset();
}

} // namespace game
