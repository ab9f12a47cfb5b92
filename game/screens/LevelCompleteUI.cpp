/*
 * Show clears the showing's flags, fills the panel and pays a first clear through AwardReward. The
 * two buttons then compete for one exit, TriggerClaimFlow, which hands over to the UIManager and
 * stays shut until the next Show. The x2 button reaches it through a rewarded ad on a first clear
 * and directly on a replay. The free functions at the top hold the drawing steps that
 * LevelFailedUI uses too.
 */
#include "game/screens/LevelCompleteUI.h"

#include <algorithm>

#include "game/core/EconomyManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/SaturatingMath.h"
#include "game/screens/RewardedAdFlow.h"

namespace game {

// ---- shared by both result panels ----

void ApplyResultStageInfo(engine::Text* stageName, engine::Text* levelNumber, engine::Image* progress,
                          float fillAmount)
{
    GameManager* root = GameManager::Instance();
    const ::game::GlobalDataManager* global = root != nullptr ? root->GlobalDataManager() : nullptr;
    if (global == nullptr) return;
    if (stageName != nullptr) stageName->text = global->CurrentStageName();
    // The index counts from 0, so index 4 is written as 5.
    if (levelNumber != nullptr) levelNumber->text = std::to_string(SaturatingAdd(global->CurrentLevelIndex(), 1));
    if (progress != nullptr) progress->SetFillAmount(fillAmount);
}

void LightResultStars(const std::vector<engine::Ref<engine::Image>>& stars)
{
    for (const engine::Ref<engine::Image>& star : stars)
        if (engine::Image* image = star.Get()) image->SetEnabled(true);
}

std::string FormatRewardAmount(int32_t amount) { return amount > 0 ? std::to_string(amount) : "00"; }

// ---- LevelCompleteUI ----

void LevelCompleteUI::OnEnable()
{
    _claimBinding.Bind(claimButton.Get(), [this] { HandleClaimClicked(); });
    _x2Binding.Bind(x2CollectButton.Get(), [this] { HandleClaimX2Clicked(); });
}

void LevelCompleteUI::OnDisable()
{
    _claimBinding.Unbind();
    _x2Binding.Unbind();
}

void LevelCompleteUI::Show(bool firstClear)
{
    _firstClear = firstClear;
    _x2RequestPending = false;
    _x2BonusGranted = false;
    _claimTriggered = false;
    ApplyStageInfo();
    ApplyStars();
    ApplyReward(firstClear);
}

void LevelCompleteUI::ApplyStageInfo()
{
    ApplyResultStageInfo(stageNameLabel.Get(), currentLevelLabel.Get(), stageProgressFill.Get(), 1);
}

void LevelCompleteUI::ApplyReward(bool firstClear)
{
    if (engine::Text* label = rewardAmountLabel.Get()) label->text = FormatRewardAmount(rewardAmount);
    // The payment is part of filling the panel, and no flag remembers it: each Show(true) pays
    // again, so call it once per win.
    if (firstClear) AwardReward(1);
}

void LevelCompleteUI::ApplyStars() { LightResultStars(starImages); }

void LevelCompleteUI::AwardReward(int32_t multiplier)
{
    // A negative reward counts as 0 and a multiplier below 1 as 1. A reward of 50 with multiplier
    // 1 gives 50; a reward of -5 gives 0 and ends at the next check.
    const int32_t coins = SaturatingMul(std::max(0, rewardAmount), std::max(1, multiplier));
    if (coins < 1) return;
    if (EconomyManager* wallet = EconomyManager::Instance()) wallet->AddCoins(coins);
}

void LevelCompleteUI::HandleClaimClicked()
{
    // Tested before the events, so a click during the ad or after a claim makes no sound and sends
    // no notice.
    if (_x2RequestPending || _claimTriggered) return;
    EventManager::TriggerUiButtonClicked();
    EventManager::TriggerLevelCompleteNextClicked();
    TriggerClaimFlow(true);
}

void LevelCompleteUI::HandleClaimX2Clicked()
{
    if (_x2RequestPending || _claimTriggered) return;
    EventManager::TriggerUiButtonClicked();
    EventManager::TriggerLevelCompleteX2Clicked();
    if (!_firstClear) {
        // Nothing to double on a replay: the button claims like the claim button.
        TriggerClaimFlow(true);
        return;
    }
    auto claimDoubled = [this] {
        // Show has already paid the reward once, so doubling means paying it once more: 50 and
        // then 50 makes 100. The flag keeps a repeated callback from paying a third time.
        if (!_x2BonusGranted) {
            AwardReward(1);
            _x2BonusGranted = true;
        }
        TriggerClaimFlow(false);
    };
    ShowRewardedAdFor(*this, _x2RequestPending, "Rewarded ad not available for X2 collect.",
                      "Rewarded X2 collect failed or closed. Staying on level complete panel.", claimDoubled);
}

void LevelCompleteUI::TriggerClaimFlow(bool showInterstitial)
{
    if (_claimTriggered) return;
    // Set before the hand-over, so a click or callback that arrives while the UIManager works
    // finds the claim already taken.
    _claimTriggered = true;
    if (GameManager* root = GameManager::Instance())
        if (::game::UIManager* ui = root->UIManager()) ui->HandleClaimFromComplete(showInterstitial);
}

} // namespace game
