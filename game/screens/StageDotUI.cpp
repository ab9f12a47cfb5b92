/*
 * Tints the dot's image with one of two configured colours.
 */
#include "game/screens/StageDotUI.h"

namespace game {

void StageDotUI::SetActiveState(bool active)
{
    if (engine::Image* image = dotImage.Get()) image->color = active ? activeColor : inactiveColor;
}

} // namespace game
