#include "game/core/GameStartController.h"

#include "game/core/EventManager.h"

namespace game {

const int GameStartController::IntroRunDoneHash = engine::Animator::StringToHash("IntroRunDone");
const int GameStartController::IntroDoneHash = engine::Animator::StringToHash("IntroDone");

void GameStartController::OnEnable()
{
    EventManager::OnFightStarted.Add<&GameStartController::HandleFightStarted>(this);
}

void GameStartController::OnDisable()
{
    EventManager::OnFightStarted.Remove<&GameStartController::HandleFightStarted>(this);
}

void GameStartController::Start()
{
    if (!animator) return;
    StartRoutine(PlayIntro());
}

engine::Routine GameStartController::PlayIntro()
{
    co_await engine::WaitForSeconds(runDuration);
    if (animator) animator->SetTrigger(IntroRunDoneHash);
}

void GameStartController::HandleFightStarted()
{
    if (animator) animator->SetTrigger(IntroDoneHash);
}

} // namespace game
