#pragma once
// Turns nine notices of the event hub into analytics events: the two scene events once in the life
// of the component, and the level and button events with the 1-based current level number. Events
// that come before the app services have answered wait in a queue, sent in order on success and
// dropped on failure. The queue is bounded: past MaxPendingEvents the oldest goes (said once).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Subscriptions.h"

namespace game {

class FirebaseAnalyticsManager : public engine::Component {
public:
    static constexpr const char* EventSceneMainMenu = "scene_main_menu";
    static constexpr const char* EventSceneGameplay = "scene_gameplay";
    static constexpr const char* EventLevelStarted = "level_started";
    static constexpr const char* EventLevelCompleted = "level_completed";
    static constexpr const char* EventLevelFailed = "level_failed";
    static constexpr const char* EventNextClick = "next_click";
    static constexpr const char* EventX2Click = "x2_click";
    static constexpr const char* EventRetryClick = "retry_click";
    static constexpr const char* EventFailHomeClick = "fail_home_click";
    static constexpr const char* ParamLevelNumber = "level_number";
    // The most events kept while waiting for the start-up answer.
    static constexpr std::size_t MaxPendingEvents = 256;

    struct PendingEvent {
        std::string Name;
        std::optional<int64_t> LevelNumber; // taken when the hub event was handled
    };

    bool verboseLogging = false; // a line per sent event, a warning per dropped one

    // max(0, current level index) + 1, from the long-lived progress or else the stored index.
    static int64_t GetCurrentLevelNumber();
    std::size_t PendingCount() const { return _pendingEvents.size(); }

    void HandleFirebaseInitializationCompleted(bool success);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleMainMenuSceneShown();
    void HandleGameplaySceneShown();
    void HandleFightStarted() { LogLevelEvent(EventLevelStarted); }
    void HandleLevelCompleted() { LogLevelEvent(EventLevelCompleted); }
    void HandleLevelFailed() { LogLevelEvent(EventLevelFailed); }
    void HandleNextClicked() { LogLevelEvent(EventNextClick); }
    void HandleX2Clicked() { LogLevelEvent(EventX2Click); }
    void HandleRetryClicked() { LogLevelEvent(EventRetryClick); }
    void HandleFailHomeClicked() { LogLevelEvent(EventFailHomeClick); }

    void LogLevelEvent(const char* name) { QueueOrLog(name, GetCurrentLevelNumber()); }
    void QueueOrLog(std::string name, std::optional<int64_t> levelNumber);
    void SendEvent(const PendingEvent& event);
    void FlushPendingEvents();
    void BecomeReady();

    std::deque<PendingEvent> _pendingEvents;
    bool _analyticsReady = false;
    bool _initializationFailed = false;
    bool _mainMenuLoggedThisSession = false;
    bool _gameplayLoggedThisSession = false;
    bool _overflowSaid = false; // the queue's first drop was logged
    engine::Subscriptions _subscriptions;
};

} // namespace game
