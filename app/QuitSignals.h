#pragma once
// SIGINT and SIGTERM end a run the way closing its window does: the loop stops at the end of the
// frame, the game hears that it quits, and the screenshot and summary are written. Every mode
// listens the same way; SDL is told to leave the signals alone.

namespace app {

// Installs the handlers; call before SDL starts. Safe to call again.
void InstallQuitSignals();
// A quit signal arrived since the handlers were installed.
bool QuitSignalled();

} // namespace app
