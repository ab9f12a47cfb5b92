#pragma once
// The looks of the pickups and gates the levels place ("pickup/..."), and the stage sceneries
// ("environment/..."). The pickup behaviours attach to these templates when they join the game;
// until then a pickup is only its shape and its label.

namespace game::templates {

// Registers the nine pickup templates a level names.
void RegisterPickups();
// Registers "environment/stage_1" (meadow: trees and hedges) and "environment/stage_2" (wasteland: rocks and dead trees).
void RegisterSceneries();

} // namespace game::templates
