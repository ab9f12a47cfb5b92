/*
 * Drives the gameplay screens from events and button clicks. A level result starts one timed
 * sequence that shows a message and then the matching panel; that panel's buttons call the
 * Handle...From... methods. These request cleanup, hide the panel and pass the next step to
 * PlayOverlayThen, which runs it after the overlay or at once without one. Steps that run later
 * hold a Ref to the manager, since it may be gone by then.
 */
#include "game/screens/UIManager.h"

#include <utility>

#include "engine/platform/Log.h"
#include "game/ads/AdGateway.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelProgressionManager.h"
#include "game/screens/LevelCompleteUI.h"
#include "game/screens/LevelFailedUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/PauseUIManager.h"
#include "game/screens/RewardedAdFlow.h"

namespace game {

namespace {

void SetObjectActive(const engine::Ref<engine::GameObject>& object, bool active)
{
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}

} // namespace

// ---- ButtonBinding ----

void ButtonBinding::Bind(engine::Button* button, std::function<void()> onClick)
{
    // Removing the old listener first means a button never keeps a click handler this binding has
    // lost track of.
    Unbind();
    if (button == nullptr) return;
    _button = engine::Ref<engine::Button>(button);
    _id = button->onClick.AddListener(std::move(onClick));
}

void ButtonBinding::Unbind()
{
    // The id is only meaningful for the button it came from, so both are cleared together; a
    // repeated Unbind finds no button and does nothing.
    if (engine::Button* button = _button.Get()) button->onClick.RemoveListener(_id);
    _button.Reset();
    _id = 0;
}

// ---- lifecycle ----

void UIManager::OnEnable()
{
    // This event supplies the firstClear flag that the complete panel needs.
    _subscriptions.Add<&UIManager::HandleLevelCompleted>(EventManager::OnLevelCompletionResolved, this);
    _subscriptions.Add<&UIManager::HandleLevelFailed>(EventManager::OnLevelFailed, this);
    _fightBinding.Bind(fightButton.Get(), [this] { OnFightButtonClicked(); });
    _pauseBinding.Bind(pauseButton.Get(), [this] { OnPauseButtonClicked(); });
}

void UIManager::OnDisable()
{
    _subscriptions.Clear();
    _fightBinding.Unbind();
    _pauseBinding.Unbind();
}

// ---- fight and pause ----

void UIManager::OnFightButtonClicked()
{
    EventManager::TriggerUiButtonClicked();
    // Hidden before the event goes out, so listeners to the fight start find the panel already
    // closed.
    SetObjectActive(fightPanel, false);
    EventManager::TriggerFightStarted();
}

void UIManager::OnPauseButtonClicked()
{
    EventManager::TriggerUiButtonClicked();
    if (PauseUIManager* pause = pauseUIManager.Get()) pause->Show();
}

// ---- result sequence ----

void UIManager::HandleLevelCompleted(bool firstClear)
{
    // Stops a sequence still waiting from an earlier result, which would otherwise bring up its
    // own panel over this one.
    StopRoutine(_resultRoutine);
    // Show comes before the sequence, which switches the panel object off and turns it back on
    // only after the message.
    if (LevelCompleteUI* panel = levelCompleteUI.Get()) panel->Show(firstClear);
    _resultRoutine = StartRoutine(ShowResultSequence(true));
}

void UIManager::HandleLevelFailed()
{
    StopRoutine(_resultRoutine);
    if (LevelFailedUI* panel = levelFailedUI.Get()) panel->Show();
    _resultRoutine = StartRoutine(ShowResultSequence(false));
}

engine::Routine UIManager::ShowResultSequence(bool won)
{
    // Clears whatever an interrupted sequence left visible, because a stopped one never reaches
    // its own cleanup.
    SetObjectActive(fightPanel, false);
    SetLevelCompleteVisible(false);
    SetLevelFailedVisible(false);
    SetObjectActive(winMessagePanel, false);
    SetObjectActive(loseMessagePanel, false);
    // Chosen once and kept across the wait; the Ref is resolved again afterwards, so a destroyed
    // message is skipped.
    const engine::Ref<engine::GameObject> message = won ? winMessagePanel : loseMessagePanel;
    SetObjectActive(message, true);

    // A duration of 0 or -1 falls back to 1.5 seconds, while 0.5 is used as it is.
    co_await engine::WaitForSeconds(resultMessageDuration > 0 ? resultMessageDuration : DefaultResultMessageDuration);

    SetObjectActive(message, false);
    SetLevelCompleteVisible(won);
    SetLevelFailedVisible(!won);
    // Forgets the finished run, so the next result does not try to stop it.
    _resultRoutine.Reset();
}

void UIManager::SetLevelCompleteVisible(bool visible)
{
    if (LevelCompleteUI* panel = levelCompleteUI.Get()) panel->gameObject().SetActive(visible);
}

void UIManager::SetLevelFailedVisible(bool visible)
{
    if (LevelFailedUI* panel = levelFailedUI.Get()) panel->gameObject().SetActive(visible);
}

// ---- leaving a result panel ----

void UIManager::HandleClaimFromComplete(bool showInterstitial)
{
    EventManager::TriggerLevelCleanupRequested();
    SetLevelCompleteVisible(false);
    PlayOverlayThen([self = engine::Ref<UIManager>(this)] {
        if (self) self->StartLevelThenShowFight(&LevelProgressionManager::StartNextLevel);
    });
    // Requested after the overlay has been started and not waited for, so a missing ad cannot
    // delay the next level.
    if (showInterstitial) ShowInterstitialAd();
}

void UIManager::HandleRetryFromFail()
{
    EventManager::TriggerLevelCleanupRequested();
    SetLevelFailedVisible(false);
    PlayOverlayThen([self = engine::Ref<UIManager>(this)] {
        if (self) self->StartLevelThenShowFight(&LevelProgressionManager::RestartCurrentLevel);
    });
    ShowInterstitialAd();
}

void UIManager::HandleSkipFromFail()
{
    // Capturing plain `this` depends on ShowRewardedAdFor running it only while the manager
    // exists. The overlay step inside has no such check and takes a Ref instead.
    auto skip = [this] {
        EventManager::TriggerLevelCleanupRequested();
        SetLevelFailedVisible(false);
        PlayOverlayThen([self = engine::Ref<UIManager>(this)] {
            if (self) self->StartLevelThenShowFight(&LevelProgressionManager::SkipCurrentLevelAndStartNext);
        });
    };
    // _reviveAdPending also covers HandleReviveFromFail, so the two buttons cannot each start an
    // ad.
    ShowRewardedAdFor(*this, _reviveAdPending, "Rewarded ad not available for skip level.",
                      "Skip rewarded ad failed or closed. Staying on level failed panel.", skip);
}

void UIManager::HandleReviveFromFail() { HandleSkipFromFail(); }

void UIManager::HandleHomeFromFail()
{
    EventManager::TriggerLevelCleanupRequested();
    SetLevelFailedVisible(false);
    // ReturnToMainMenu is static, so this step needs no check on the manager.
    PlayOverlayThen(&UIManager::ReturnToMainMenu);
    ShowInterstitialAd();
}

void UIManager::HandleHomeFromPause()
{
    EventManager::TriggerLevelCleanupRequested();
    ReturnToMainMenu();
}

void UIManager::PlayOverlayThen(std::function<void()> action)
{
    // The type is written in full because the member function LoadingController hides the class
    // name inside UIManager.
    if (::game::LoadingController* overlay = loadingController.Get())
        overlay->PlayLoadingThen(std::move(action), false);
    else
        action();
}

void UIManager::StartLevelThenShowFight(void (LevelProgressionManager::*start)())
{
    // Without a root or progression no level starts, but the fight panel still appears.
    if (GameManager* root = GameManager::Instance())
        if (LevelProgressionManager* progression = root->LevelProgression()) (progression->*start)();
    SetObjectActive(fightPanel, true);
}

void UIManager::ReturnToMainMenu()
{
    if (GameManager* root = GameManager::Instance()) root->ReturnToMainMenu();
}

// ---- ads ----

void UIManager::ShowInterstitialAd()
{
    if (!AdGateway::CanShowInterstitial()) {
        engine::Log::Info("Interstitial ad not available.");
        return;
    }
    // Built once and reused. It captures nothing and only logs, so a late call does not depend on
    // this manager.
    if (!_interstitialCallback)
        _interstitialCallback = [](bool /*continueFlow*/) { engine::Log::Info("Interstitial ad shown successfully."); };
    AdGateway::ShowInterstitial(_interstitialCallback);
}

} // namespace game
