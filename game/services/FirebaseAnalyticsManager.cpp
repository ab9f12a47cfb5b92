/*
 * Records scene, level and button notices as analytics events, holding them back until the app
 * services have answered. The hub handlers feed QueueOrLog, which sends, skips or queues an event
 * depending on the ready and failed flags. A successful start leads to BecomeReady, which empties
 * the queue through SendEvent in arrival order; a failed one clears the queue.
 */
#include "game/services/FirebaseAnalyticsManager.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/GlobalDataManager.h"
#include "game/services/FirebaseInitializer.h"
#include "sdk/appservices/AppServices.h"

namespace game {

void FirebaseAnalyticsManager::OnEnable()
{
    using Self = FirebaseAnalyticsManager;
    _subscriptions.Add<&Self::HandleMainMenuSceneShown>(EventManager::OnMainMenuSceneShown, this);
    _subscriptions.Add<&Self::HandleGameplaySceneShown>(EventManager::OnGameplaySceneShown, this);
    _subscriptions.Add<&Self::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&Self::HandleLevelCompleted>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&Self::HandleLevelFailed>(EventManager::OnLevelFailed, this);
    _subscriptions.Add<&Self::HandleNextClicked>(EventManager::OnLevelCompleteNextClicked, this);
    _subscriptions.Add<&Self::HandleX2Clicked>(EventManager::OnLevelCompleteX2Clicked, this);
    _subscriptions.Add<&Self::HandleRetryClicked>(EventManager::OnLevelFailedRetryClicked, this);
    _subscriptions.Add<&Self::HandleFailHomeClicked>(EventManager::OnLevelFailedHomeClicked, this);
    _subscriptions.Add<&Self::HandleFirebaseInitializationCompleted>(FirebaseInitializer::OnInitializationCompleted, this);
    // Covers services that started before this component subscribed, whose completion notice it
    // would have missed.
    if (FirebaseInitializer::IsInitialized() && !_analyticsReady) BecomeReady();
}

void FirebaseAnalyticsManager::OnDisable()
{
    // The queue and the flags stay as they are, so a component enabled again does not log its
    // scene events a second time.
    _subscriptions.Clear();
}

int64_t FirebaseAnalyticsManager::GetCurrentLevelNumber()
{
    const int64_t index = GlobalDataManager::Instance() != nullptr
                              ? GlobalDataManager::Instance()->CurrentLevelIndex()
                              : engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel, 0);
    // A negative index counts as the first level: -3 gives 1, 0 gives 1 and 4 gives 5.
    return std::max<int64_t>(0, index) + 1;
}

void FirebaseAnalyticsManager::HandleMainMenuSceneShown()
{
    if (_mainMenuLoggedThisSession) return;
    // Set when the event is handed over, not when it is sent, so an event dropped later is not
    // tried again.
    _mainMenuLoggedThisSession = true;
    QueueOrLog(EventSceneMainMenu, std::nullopt);
}

void FirebaseAnalyticsManager::HandleGameplaySceneShown()
{
    if (_gameplayLoggedThisSession) return;
    _gameplayLoggedThisSession = true;
    QueueOrLog(EventSceneGameplay, std::nullopt);
}

void FirebaseAnalyticsManager::HandleFirebaseInitializationCompleted(bool success)
{
    if (success) {
        if (!_analyticsReady) BecomeReady();
        return;
    }
    // Set even when nothing is waiting, because QueueOrLog reads it to skip later events instead
    // of queueing them.
    _initializationFailed = true;
    if (_pendingEvents.empty()) return;
    engine::Log::Warning("Firebase init failed. Dropping " + std::to_string(_pendingEvents.size()) + " queued analytics events.");
    _pendingEvents.clear();
}

void FirebaseAnalyticsManager::BecomeReady()
{
    // Set before the flush, so an event raised while the queue is being sent goes straight out. A
    // success after an earlier failure also clears the failed flag and starts sending again.
    _analyticsReady = true;
    _initializationFailed = false;
    FlushPendingEvents();
}

void FirebaseAnalyticsManager::QueueOrLog(std::string name, std::optional<int64_t> levelNumber)
{
    // Tested before the failed flag, so a failure reported after a success does not stop the
    // sending.
    if (_analyticsReady) {
        SendEvent({std::move(name), levelNumber});
        return;
    }
    if (_initializationFailed) {
        if (verboseLogging)
            engine::Log::Warning("Skipping analytics event '" + name + "' because Firebase failed to initialize.");
        return;
    }
    // A start-up that never answers must not grow the queue for the whole run.
    if (_pendingEvents.size() >= MaxPendingEvents) {
        // With 256 events waiting, the oldest leaves and the new one joins below, so the count
        // stays at 256.
        _pendingEvents.pop_front();
        if (!_overflowSaid) {
            _overflowSaid = true;
            engine::Log::Warning("FirebaseAnalytics: " + std::to_string(MaxPendingEvents) +
                                 " events wait for the app services; dropping the oldest from now on.");
        }
    }
    _pendingEvents.push_back({std::move(name), levelNumber});
}

void FirebaseAnalyticsManager::SendEvent(const PendingEvent& event)
{
    sdk::appservices::IAnalytics& analytics = sdk::appservices::Current()->Analytics();
    // Tests whether a number is present, not its value; the scene events carry none and go out
    // without a parameter.
    if (event.LevelNumber) {
        const std::string line = event.Name + " (" + ParamLevelNumber + "=" + std::to_string(*event.LevelNumber) + ")";
        engine::Log::Info("QMT: FirebaseAnalytics: " + line);
        analytics.LogEvent(event.Name, ParamLevelNumber, *event.LevelNumber);
        if (verboseLogging) engine::Log::Info("FirebaseAnalytics: " + line);
    } else {
        analytics.LogEvent(event.Name);
        if (verboseLogging) engine::Log::Info("FirebaseAnalytics: " + event.Name);
    }
}

void FirebaseAnalyticsManager::FlushPendingEvents()
{
    // Moved to a local first, so events added during the loop cannot disturb the iteration. The
    // clear gives the moved-from queue a definite empty state.
    std::deque<PendingEvent> pending = std::move(_pendingEvents);
    _pendingEvents.clear();
    for (const PendingEvent& event : pending) SendEvent(event);
}

} // namespace game
