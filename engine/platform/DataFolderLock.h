#pragma once
// One writer per data folder. The process that writes a data folder holds an exclusive lock on
// "<folder>/squadlanes.lock" for as long as it writes; a second game on the same folder is refused
// the lock and told which process holds it. The lock (flock) goes with its process, so a game that
// crashed or was killed never leaves the folder locked, and the lock file itself is never removed.
//
// Within one process the lock is shared: every Acquire of one folder returns the same lock while
// any holder keeps it. A process forked while holding it shares it with the child.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/Result.h"

namespace engine {

class DataFolderLock {
public:
    static constexpr const char* FileName = "squadlanes.lock";

    // The lock of `folder`, created when missing. Fails, with a sentence that names the folder,
    // when another process holds it (then `heldElsewhere`, when given, is set) or the folder cannot
    // be created or written.
    static Result<std::shared_ptr<DataFolderLock>> Acquire(const std::filesystem::path& folder,
                                                           bool* heldElsewhere = nullptr);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::filesystem::path& Folder() const { return _folder; }

private:
    DataFolderLock(std::filesystem::path folder, int fd) : _folder(std::move(folder)), _fd(fd) {}

    std::filesystem::path _folder;
    int _fd;
};

} // namespace engine
