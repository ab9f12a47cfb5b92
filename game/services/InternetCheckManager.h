#pragma once
// The connectivity monitor: a HEAD request to a connectivity-check address every few seconds of
// real time decides whether the internet can be reached. OnInternetAvailabilityChanged tells the
// first result and every change. Optionally pauses the game and shows a message while offline.
// Creates its own object when first asked for and keeps it across scene loads. Main thread only.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Notice.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Http.h"

namespace engine {
class GameObject;
}

namespace game {

class InternetCheckManager : public engine::Component {
public:
    // The live monitor, or nullptr.
    static InternetCheckManager* Instance() { return _kept.Get(); }
    // The live monitor; else the first one in the current World's scenes; else a new object
    // "InternetCheckManager" carrying one. nullptr only when no World exists.
    static InternetCheckManager* EnsureInstance();

    // isOnline: raised on the first result and on every change.
    static constinit inline engine::Notice<bool> OnInternetAvailabilityChanged;

    bool IsInternetAvailable() const { return _isInternetAvailable; }         // the last result
    bool HasResolvedInitialStatus() const { return _hasResolvedInitialStatus; } // a result has arrived

    float checkIntervalSeconds = 5.0f;    // real seconds between two probes of the loop; at least 0.5
    int probeTimeoutSeconds = 5;          // whole seconds per request; at least 1
    std::string probeUrl;                 // answers 204 with no body at "/generate_204"; set at construction
    bool verboseLogging = false;          // log each change
    engine::Ref<engine::GameObject> noInternetMessage; // shown while offline, hidden while online
    bool pauseGameplayOnInternetLoss = false;          // time scale 0 while offline

    InternetCheckManager();

    // Unless the app is quitting, and only while active and enabled: one probe now, beside the loop.
    // A probe already under way makes it end at once.
    void RequestImmediateCheck();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    engine::Routine MonitorRoutine();
    engine::Routine CheckInternetNow();
    void ApplyInternetState(bool isOnline);

    bool _isInternetAvailable = false;
    bool _hasResolvedInitialStatus = false;
    engine::RoutineHandle _monitorRoutine;
    engine::HttpRequest _probeRequest;
    bool _isChecking = false;
    bool _isPauseApplied = false;
    float _previousTimeScale = 1.0f;
    bool _isShuttingDown = false;
    static inline engine::KeptInstance<InternetCheckManager> _kept;
};

} // namespace game
