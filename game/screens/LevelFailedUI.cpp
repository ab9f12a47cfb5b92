/*
 * Show fills the panel through the helpers shared with the level-complete panel, passing 0 for
 * both the progress bar and the reward. Each button handler sends its events first and then asks
 * the UIManager for the matching way on. The buttons are bound from OnEnable to OnDisable, while
 * Show touches only the drawn parts and so does not depend on them.
 */
#include "game/screens/LevelFailedUI.h"

#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/screens/LevelCompleteUI.h"

namespace game {

namespace {

::game::UIManager* ScreenController()
{
    // Gives nullptr when there is no gameplay root or it has no UIManager; a handler then still
    // sends its events but leads nowhere.
    GameManager* root = GameManager::Instance();
    return root != nullptr ? root->UIManager() : nullptr;
}

} // namespace

void LevelFailedUI::OnEnable()
{
    _retryBinding.Bind(retryButton.Get(), [this] { HandleRetryClicked(); });
    _homeBinding.Bind(homeButton.Get(), [this] { HandleHomeClicked(); });
    _reviveBinding.Bind(reviveButton.Get(), [this] { HandleReviveClicked(); });
}

void LevelFailedUI::OnDisable()
{
    _retryBinding.Unbind();
    _homeBinding.Unbind();
    _reviveBinding.Unbind();
}

void LevelFailedUI::Show()
{
    ApplyStageInfo();
    ApplyReward();
    ApplyStars();
}

void LevelFailedUI::ApplyStageInfo()
{
    ApplyResultStageInfo(stageNameLabel.Get(), currentLevelLabel.Get(), stageProgressFill.Get(), 0);
}

void LevelFailedUI::ApplyReward()
{
    if (engine::Text* label = rewardAmountLabel.Get()) label->text = FormatRewardAmount(0);
}

void LevelFailedUI::ApplyStars() { LightResultStars(starImages); }

void LevelFailedUI::HandleRetryClicked()
{
    EventManager::TriggerUiButtonClicked();
    EventManager::TriggerLevelFailedRetryClicked();
    if (::game::UIManager* ui = ScreenController()) ui->HandleRetryFromFail();
}

void LevelFailedUI::HandleHomeClicked()
{
    EventManager::TriggerUiButtonClicked();
    EventManager::TriggerLevelFailedHomeClicked();
    if (::game::UIManager* ui = ScreenController()) ui->HandleHomeFromFail();
}

void LevelFailedUI::HandleReviveClicked()
{
    // The skip has no button notice of its own; only the click sound.
    EventManager::TriggerUiButtonClicked();
    // This only passes the request on; the result of an ad is not known or tested here.
    if (::game::UIManager* ui = ScreenController()) ui->HandleSkipFromFail();
}

} // namespace game
