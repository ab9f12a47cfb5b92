#pragma once
// One run of the game, in four steps: prepare (the data folder, the output files, what to do without
// a display), create the context (a window, offscreen or none), run the loop (boot the game and step it
// frame by frame until it quits, the window closes, SIGINT or SIGTERM arrives, the frame budget is
// spent or the autopilot has played its levels), then write the outputs (screenshot and summary).

#include "app/Options.h"

namespace app {

// Exit codes: 0 done, 1 something failed (boot, rendering, a stalled autopilot, an output that could
// not be written), 2 refused before playing (levels the content lacks, an output path that cannot be written),
// 3 progress that could not be saved (ExitProgressNotSaved).
int RunApp(AppOptions options);

} // namespace app
