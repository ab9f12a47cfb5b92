/*
 * Drives two animator triggers from separate sources: a timed routine begun in Start, and the
 * fight-started event, which is heard only while the component is enabled.
 */
#include "game/core/GameStartController.h"

#include "game/core/EventManager.h"

namespace game {

const int GameStartController::IntroRunDoneHash = engine::Animator::StringToHash("IntroRunDone");
const int GameStartController::IntroDoneHash = engine::Animator::StringToHash("IntroDone");

void GameStartController::OnEnable()
{
    _subscriptions.Add<&GameStartController::HandleFightStarted>(EventManager::OnFightStarted, this);
}

void GameStartController::OnDisable()
{
    _subscriptions.Clear();
}

void GameStartController::Start()
{
    if (!animator) return;
    StartRoutine(PlayIntro());
}

engine::Routine GameStartController::PlayIntro()
{
    co_await engine::WaitForSeconds(runDuration);
    // Tested again after the wait, because the animator may have been destroyed while the routine
    // was suspended.
    if (animator) animator->SetTrigger(IntroRunDoneHash);
}

void GameStartController::HandleFightStarted()
{
    if (animator) animator->SetTrigger(IntroDoneHash);
}

} // namespace game
