#pragma once
// The gameplay scene's screen controller. It starts the fight, opens the pause panel, shows the
// win or lose message and then the matching result panel, and carries out what the panels ask:
// claim (next level), retry, skip and home. Leaving a panel asks the level to be cleared, plays
// the loading overlay and, when it ends, starts a level or returns to the main menu; the claim,
// retry and home from the failed panel also request an interstitial, which never holds the flow up.
// Reached as the gameplay root's uiManager. Main thread only.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "engine/ui/Selectable.h"

namespace game {

class LevelCompleteUI;
class LevelFailedUI;
class LevelProgressionManager;
class LoadingController;
class PauseUIManager;

// One click listener on a button, removed by Unbind or when the binding goes away.
class ButtonBinding {
public:
    ButtonBinding() = default;
    ~ButtonBinding() { Unbind(); }
    ButtonBinding(const ButtonBinding&) = delete;
    ButtonBinding& operator=(const ButtonBinding&) = delete;

    // Listens to `button`'s clicks (replacing an earlier binding); nothing for nullptr.
    void Bind(engine::Button* button, std::function<void()> onClick);
    void Unbind();

private:
    engine::Ref<engine::Button> _button;
    engine::ListenerId _id = 0;
};

class UIManager : public engine::Component {
public:
    static constexpr float DefaultResultMessageDuration = 1.5f; // seconds

    // ---- scene wiring ----
    engine::Ref<::game::LoadingController> loadingController; // overlay before next, retry, skip and home
    engine::Ref<PauseUIManager> pauseUIManager;               // the pause panel
    engine::Ref<engine::GameObject> fightPanel;               // holds the fight button
    engine::Ref<engine::GameObject> winMessagePanel;          // the win message
    engine::Ref<engine::GameObject> loseMessagePanel;         // the lose message
    float resultMessageDuration = DefaultResultMessageDuration; // seconds of game time; 0 or less counts as 1.5
    engine::Ref<LevelFailedUI> levelFailedUI;                 // the level-failed panel
    engine::Ref<LevelCompleteUI> levelCompleteUI;             // the level-complete panel
    engine::Ref<engine::Button> fightButton;                  // starts the fight (bound while enabled)
    engine::Ref<engine::Button> pauseButton;                  // opens the pause panel (bound while enabled)

    // The overlay in use, or nullptr.
    ::game::LoadingController* LoadingController() const { return loadingController.Get(); }

    // ---- leaving a result panel ----
    // Claim: clear the level, hide the complete panel, overlay, then the next level; interstitial on request.
    void HandleClaimFromComplete(bool showInterstitial);
    // Retry: clear, hide the failed panel, overlay, then the same level again; interstitial.
    void HandleRetryFromFail();
    // Skip: after an earned rewarded ad, clear, hide the failed panel, overlay, then the next level.
    // Ignored while its rewarded ad is showing; without one the player stays on the panel.
    void HandleSkipFromFail();
    void HandleReviveFromFail(); // the same as HandleSkipFromFail, for a button wired to it
    // Home from the failed panel: clear, hide the failed panel, overlay, then the main menu; interstitial.
    void HandleHomeFromFail();
    // Home from the pause panel: clear and go to the main menu at once; no overlay, no ad.
    void HandleHomeFromPause();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleLevelCompleted(bool firstClear);
    void HandleLevelFailed();
    void OnFightButtonClicked();
    void OnPauseButtonClicked();

    engine::Routine ShowResultSequence(bool won);
    void ShowInterstitialAd();
    void SetLevelCompleteVisible(bool visible);
    void SetLevelFailedVisible(bool visible);
    // Plays the overlay, then `action`; with no overlay the action runs at once.
    void PlayOverlayThen(std::function<void()> action);
    // Starts a level through the gameplay root's level progression (skipped without one), then shows the fight panel.
    void StartLevelThenShowFight(void (LevelProgressionManager::*start)());
    static void ReturnToMainMenu();

    engine::RoutineHandle _resultRoutine;
    bool _reviveAdPending = false;
    ButtonBinding _fightBinding;
    ButtonBinding _pauseBinding;
    std::function<void(bool)> _interstitialCallback; // shared by every request, made on first use
    engine::Subscriptions _subscriptions;
};

} // namespace game
