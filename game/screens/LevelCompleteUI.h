#pragma once
// The level-complete panel: stage name, level number, full progress bar, the reward and the stars.
// A first clear pays the reward as soon as the panel is filled; the claim button goes on to the
// next level, the x2 button doubles a first-clear reward after an earned rewarded ad and then
// claims without an interstitial. The claim flow runs once per showing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/screens/UIManager.h"

namespace game {

class LevelCompleteUI : public engine::Component {
public:
    engine::Ref<engine::Text> stageNameLabel;      // name of the current stage
    engine::Ref<engine::Image> stageProgressFill;  // set full on this panel
    engine::Ref<engine::Text> currentLevelLabel;   // 1-based number of the current level
    engine::Ref<engine::Text> rewardAmountLabel;   // the reward, "00" when there is none
    int32_t rewardAmount = 0;                      // coins paid for a first clear
    std::vector<engine::Ref<engine::Image>> starImages; // all lit on every show
    engine::Ref<engine::Button> claimButton;       // claim and go on (bound while enabled)
    engine::Ref<engine::Button> x2CollectButton;   // double reward after a rewarded ad (bound while enabled)

    // Fills the panel for a new showing (works while the panel is hidden) and, on a first clear,
    // pays rewardAmount at once. Clears the showing's flags.
    void Show(bool firstClear);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleClaimClicked();
    void HandleClaimX2Clicked();

    void ApplyStageInfo();
    void ApplyReward(bool firstClear);
    void ApplyStars();
    void AwardReward(int32_t multiplier);
    void TriggerClaimFlow(bool showInterstitial);

    bool _firstClear = false;       // the level was the unlock frontier
    bool _x2RequestPending = false; // the double reward's rewarded ad is showing
    bool _x2BonusGranted = false;   // the second reward was paid in this showing
    bool _claimTriggered = false;   // the claim flow has run in this showing
    ButtonBinding _claimBinding;
    ButtonBinding _x2Binding;
};

// ---- shared by both result panels ----

// Writes the current stage's name and the 1-based current level and sets the progress fill, from
// the gameplay root's global data; writes nothing without a gameplay root or its global data.
void ApplyResultStageInfo(engine::Text* stageName, engine::Text* levelNumber, engine::Image* progress,
                          float fillAmount);
// Enables every star image that is set.
void LightResultStars(const std::vector<engine::Ref<engine::Image>>& stars);
// The reward in decimal, or "00" when it is 0 or less.
std::string FormatRewardAmount(int32_t amount);

} // namespace game
