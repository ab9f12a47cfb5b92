#pragma once
// The looks of the pickups and gates the levels place ("pickup/..."), and the stage sceneries
// ("environment/..."). The pickup behaviours attach to these templates when they join the game;
// until then a pickup is only its shape and its label.

#include <vector>

#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// Registers one pickup or gate template per look (the nine a level names).
void RegisterPickups(const std::vector<PickupLook>& looks);
// Registers one scenery per look: leafy ones are meadows (trees and hedges), the others wastelands
// (rocks and dead trees).
void RegisterSceneries(const std::vector<SceneryLook>& looks);

} // namespace game::templates
