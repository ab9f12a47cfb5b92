#pragma once
// Whole-file text reading and crash-safe writing, and the app's persistent data folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The whole file as bytes, or nothing when it is missing or unreadable. Never logs: the caller
// decides whether a missing file matters. `error`, when given, receives the reason on failure.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error = nullptr);

// Replaces `path` with `text` so that a crash at any moment leaves either the old or the new file:
// writes a temp file of its own beside `path` (see IsTempFileOf), flushes and fsyncs it, renames it
// over `path`, then fsyncs the folder.
// Creates missing parent folders. Returns false and leaves `path` untouched when any step before the
// rename fails (the temp file is removed); `error`, when given, receives the reason. Never logs.
// Writes within one process are serialised, so two threads may write the same file.
bool WriteTextFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

// Whether `candidate` is a temp file of an atomic write of `target`: "<name>.tmp-<pid>-<n>" in the
// same folder, unique to the writing process and write, or "<name>.tmp" of older builds. One found
// while no writer owns the folder is the remains of an interrupted write and holds nothing to keep.
bool IsTempFileOf(const std::filesystem::path& candidate, const std::filesystem::path& target);
// Every temp file of `target` present now, sorted; empty when the folder cannot be listed.
std::vector<std::filesystem::path> TempFilesOf(const std::filesystem::path& target);

// The folder for files kept between runs (prefs, caches, reports). Set by the app at start-up
// (from --data-dir or the platform); until then $XDG_DATA_HOME/squadlanes, else
// $HOME/.local/share/squadlanes, else "squadlanes" in the temp folder. Not created here.
// An empty path goes back to that default.
std::filesystem::path DataFolder();
void SetDataFolder(std::filesystem::path folder);

// Points inside an atomic write where a test can stop the process to play a crash.
enum class AtomicWriteStep {
    TempPartlyWritten, // half of the text is in the temp file, nothing synced
    TempSynced,        // the whole temp file is on disk, the target is still the old file
    Renamed,           // the target is the new file, the folder is not yet synced
};

// Tests only: called at each step of every atomic write in this process, on the writing thread,
// while the write lock is held. An empty hook removes it.
using AtomicWriteHook = std::function<void(AtomicWriteStep step, const std::filesystem::path& target)>;
void SetAtomicWriteHookForTests(AtomicWriteHook hook);

} // namespace engine
