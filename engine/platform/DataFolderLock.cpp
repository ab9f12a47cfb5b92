#include "engine/platform/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/platform/Files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Registry {
    std::mutex mutex;
    std::map<fs::path, std::weak_ptr<DataFolderLock>> held;
};

Registry& Locks()
{
    static Registry registry;
    return registry;
}

// The same folder named two ways shares one entry.
fs::path KeyOf(const fs::path& folder)
{
    std::error_code ec;
    fs::path normal = fs::absolute(folder, ec).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path(); // "a/sub/.." normalises to "a/"
    fs::path key = fs::weakly_canonical(normal, ec);
    return ec ? normal : key;
}

// "process 1234" from the holder's lock file, or "another process" when it wrote nothing readable.
std::string HolderOf(const fs::path& lockFile)
{
    const std::optional<std::string> text = ReadTextFile(lockFile);
    if (!text || text->empty() || text->size() > 16 || text->find_first_not_of("0123456789\n") != std::string::npos)
        return "another process";
    std::string pid = *text;
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return "process " + pid;
}

} // namespace

Result<std::shared_ptr<DataFolderLock>> DataFolderLock::Acquire(const fs::path& folder, bool* heldElsewhere)
{
    if (heldElsewhere) *heldElsewhere = false;
    using Outcome = Result<std::shared_ptr<DataFolderLock>>;
    Registry& r = Locks();
    std::lock_guard guard(r.mutex);
    const fs::path key = KeyOf(folder);
    if (const auto it = r.held.find(key); it != r.held.end()) {
        if (std::shared_ptr<DataFolderLock> shared = it->second.lock()) return Outcome::Success(std::move(shared));
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Outcome::Failure("the data folder " + folder.string() + " cannot be created: " + ec.message());
    const fs::path file = folder / FileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Outcome::Failure("the data folder " + folder.string() + " cannot be written: " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK && heldElsewhere) *heldElsewhere = true;
        if (failure == EWOULDBLOCK)
            return Outcome::Failure("the data folder " + folder.string() + " is in use by another game (" +
                                    HolderOf(file) + ")");
        return Outcome::Failure("the data folder " + folder.string() + " cannot be locked: " + std::strerror(failure));
    }
    // Only to name the holder to a refused game; the lock itself is the flock.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        const int failure = errno;
        ::close(fd);
        return Outcome::Failure("the data folder " + folder.string() + " cannot be written: " + std::strerror(failure));
    }
    std::shared_ptr<DataFolderLock> lock(new DataFolderLock(folder, fd));
    // Entries of released folders would otherwise pile up, one per folder ever used.
    std::erase_if(r.held, [](const auto& entry) { return entry.second.expired(); });
    r.held[key] = lock;
    return Outcome::Success(std::move(lock));
}

DataFolderLock::~DataFolderLock()
{
    // Closing the descriptor is what releases the flock.
    ::close(_fd);
}

} // namespace engine
