#pragma once
// The level-failed panel: stage name, level number, empty progress bar, no reward, the stars, and
// three ways on: retry the level, go home, or skip the level after an earned rewarded ad (the
// revive button; it revives nobody).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/screens/UIManager.h"

namespace game {

class LevelFailedUI : public engine::Component {
public:
    engine::Ref<engine::Text> stageNameLabel;      // name of the current stage
    engine::Ref<engine::Image> stageProgressFill;  // set empty on this panel
    engine::Ref<engine::Text> currentLevelLabel;   // 1-based number of the current level
    engine::Ref<engine::Text> rewardAmountLabel;   // always "00"
    std::vector<engine::Ref<engine::Image>> starImages; // all lit on every show
    engine::Ref<engine::Button> retryButton;       // the same level again (bound while enabled)
    engine::Ref<engine::Button> homeButton;        // back to the main menu (bound while enabled)
    engine::Ref<engine::Button> reviveButton;      // skip the level after a rewarded ad (bound while enabled)

    // Fills the panel (works while it is hidden).
    void Show();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleRetryClicked();
    void HandleHomeClicked();
    void HandleReviveClicked();

    void ApplyStageInfo();
    void ApplyReward();
    void ApplyStars();

    ButtonBinding _retryBinding;
    ButtonBinding _homeBinding;
    ButtonBinding _reviveBinding;
};

} // namespace game
