#pragma once
// One dot of the main menu's stage header: shown for each stage the player has reached, coloured
// bright for the stage being played.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"

namespace game {

class StageDotUI : public engine::Component {
public:
    engine::Ref<engine::Image> dotImage;              // coloured by SetActiveState
    engine::Color activeColor{1, 1, 1, 1};            // the stage shown in the header
    engine::Color inactiveColor{1, 1, 1, 0.35f};      // every other shown stage

    void SetVisible(bool visible) { gameObject().SetActive(visible); }
    void SetActiveState(bool active);                 // nothing without an image
};

} // namespace game
