#include "app/Autopilot.h"

namespace app {

// The bot's behaviours, most urgent first. Each is small: find one widget or one situation, act,
// return true. The game's screens add theirs here as they arrive (the fight button, the result
// panels' buttons by object name, a drag towards the lane with the best gate).
std::vector<AutopilotRule> GameRules() { return {}; }

} // namespace app
