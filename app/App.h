#pragma once
// One run of the game: sets up the data folder, the window or offscreen context (or none), sound
// and input, boots the game and steps it frame by frame until it quits, the frame budget is spent
// or the autopilot has played its levels; then writes the screenshot and the summary.

#include "app/Options.h"

namespace app {

// Exit codes: 0 done, 1 something failed while running (boot, rendering, a stalled autopilot).
int RunApp(AppOptions options);

} // namespace app
