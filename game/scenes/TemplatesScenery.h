#pragma once
// The stage sceneries ("environment/..."): the sky, ground, light and haze of a stage, the verges
// beside the track, rows of props along both sides and a backdrop where the track ends, all drawn
// from a SceneryLook of content/templates.json. The same look gives the same picture every time.

#include <vector>

#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// Registers one scenery per look.
void RegisterSceneries(const std::vector<SceneryLook>& looks);

} // namespace game::templates
