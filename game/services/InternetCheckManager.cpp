/*
 * Probes for internet access and turns each answer into stored state, an optional pause and a
 * change notice. MonitorRoutine loops while the component is enabled, and RequestImmediateCheck
 * can start an extra probe; both go through CheckInternetNow, where _isChecking keeps two probes
 * from overlapping. A finished probe ends in ApplyInternetState, which alone updates the result
 * that the getters return.
 */
#include "game/services/InternetCheckManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Http.h"
#include "engine/platform/Log.h"
#include "engine/platform/Reachability.h"
#include "sdk/appservices/ServicesSettings.h"

namespace game {

namespace {

// Clears the probe's flag however the probe ends: done, or stopped with its routine.
struct CheckingFlag {
    bool& flag;
    explicit CheckingFlag(bool& f) : flag(f) { flag = true; }
    ~CheckingFlag() { flag = false; }
    // A copy would clear the flag in its own destructor while the probe is still running.
    CheckingFlag(const CheckingFlag&) = delete;
    CheckingFlag& operator=(const CheckingFlag&) = delete;
};

} // namespace

InternetCheckManager::InternetCheckManager() : probeUrl(sdk::appservices::ServicesSettings{}.probeUrl) {}

InternetCheckManager* InternetCheckManager::EnsureInstance()
{
    if (InternetCheckManager* live = Instance()) return live;
    engine::World* world = engine::World::Current();
    return world != nullptr ? _kept.GetOrCreate(*world, "InternetCheckManager") : nullptr;
}

void InternetCheckManager::Awake()
{
    if (!_kept.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
}

void InternetCheckManager::OnEnable()
{
    if (!_monitorRoutine.IsRunning()) _monitorRoutine = StartRoutine(MonitorRoutine());
}

void InternetCheckManager::OnDisable()
{
    StopRoutine(_monitorRoutine);
    _monitorRoutine.Reset();
}

void InternetCheckManager::OnApplicationQuit()
{
    _isShuttingDown = true;
}

void InternetCheckManager::OnDestroy()
{
    StopRoutine(_monitorRoutine);
    // Without this, destroying the monitor while offline would leave the world stopped at time
    // scale 0.
    if (pauseGameplayOnInternetLoss && _isPauseApplied) world().time().timeScale = _previousTimeScale;
    _isPauseApplied = false;
    _kept.Release(*this);
}

void InternetCheckManager::RequestImmediateCheck()
{
    if (_isShuttingDown || !IsActiveAndEnabled()) return;
    StartRoutine(CheckInternetNow());
}

engine::Routine InternetCheckManager::MonitorRoutine()
{
    while (!_isShuttingDown) {
        const engine::RoutineHandle probe = StartRoutine(CheckInternetNow());
        co_await engine::WaitForRoutine(probe);
        // The wait begins after the probe ends: with an interval of 5 and a probe of 2 seconds,
        // starts lie about 7 seconds apart. An interval of 0.1 is raised to 0.5.
        co_await engine::WaitForSecondsRealtime(std::max(0.5f, checkIntervalSeconds));
    }
}

engine::Routine InternetCheckManager::CheckInternetNow()
{
    if (_isChecking) co_return;
    const CheckingFlag checking(_isChecking);
    bool online = false;
    // With no network at all the request is skipped and the result is offline.
    if (engine::CurrentReachability() != engine::NetworkReachability::NotReachable) {
        // The request is kept between probes, so sending it again copies into room it already has.
        _probeRequest.method = engine::HttpMethod::Head;
        _probeRequest.url = probeUrl;
        _probeRequest.timeoutSeconds = std::max(1, probeTimeoutSeconds);
        // Dropping the handle, also when this routine is stopped, releases a request under way.
        engine::HttpRequestHandle request = engine::Http().Send(_probeRequest);
        co_await engine::WaitUntil([&request] { return request.IsDone(); });
        online = request.Response().Reached();
    }
    ApplyInternetState(online);
}

void InternetCheckManager::ApplyInternetState(bool isOnline)
{
    const bool wasResolved = _hasResolvedInitialStatus;
    const bool wasOnline = _isInternetAvailable;
    _hasResolvedInitialStatus = true;
    _isInternetAvailable = isOnline;

    engine::Time& time = world().time();
    if (isOnline) {
        if (pauseGameplayOnInternetLoss && _isPauseApplied) time.timeScale = _previousTimeScale;
        _isPauseApplied = false;
    } else if (pauseGameplayOnInternetLoss) {
        // Saved only on entering the pause. At scale 1 the first offline result stores 1 and sets
        // 0; storing again on the next one would keep 0, and coming back online would restore a
        // stopped game.
        if (!_isPauseApplied) _previousTimeScale = time.timeScale;
        _isPauseApplied = true;
        time.timeScale = 0;
    }
    if (engine::GameObject* message = noInternetMessage.Get()) message->SetActive(!isOnline);

    // The first result passes even when offline, although the stored value was already false;
    // later equal results stop here, after the pause and message have been refreshed.
    if (wasResolved && wasOnline == isOnline) return;
    if (verboseLogging)
        engine::Log::Info(std::string("InternetCheckManager: connectivity changed -> ") + (isOnline ? "ONLINE" : "OFFLINE"));
    OnInternetAvailabilityChanged.Raise(isOnline);
}

} // namespace game
