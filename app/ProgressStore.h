#pragma once
// The run's hold on the player's progress, kept in the data folder's prefs.json.
//
// One game per data folder: a second game started on a folder that another game holds is refused,
// since two games writing one progress would each lose what the other earned. A folder that cannot
// be written is reported by the store once, at start, and the run goes on with its progress in
// memory; at quit, progress that could not be saved makes the run end with ExitProgressNotSaved.

#include <filesystem>
#include <string>

namespace app {

inline constexpr int ExitProgressNotSaved = 3;

// Opens the game's store in `dataDir` and holds the folder for the run. Empty when the run may go
// on; otherwise the sentence that says why it may not.
std::string OpenProgressStore(const std::filesystem::path& dataDir);

// Saves what is still pending at quit. Empty when nothing is lost; otherwise what was not saved and why.
std::string CloseProgressStore();

} // namespace app
