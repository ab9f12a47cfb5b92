/*
 * Reads whole files, replaces files so that a reader finds either the old contents or the new, and
 * holds the process's data folder path. A write goes to a temp file beside the target, is synced
 * and closed, and only then renamed over it; a reported failure before or at the rename leaves the
 * target as it was. Writes take turns under one mutex, which also covers the test hook while it
 * runs, so a hook must not start another write or set a hook. The data folder has its own mutex
 * and stays usable during a write.
 */
#include "engine/platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor()
    {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return _fd; }
    bool IsOpen() const { return _fd >= 0; }
    // Closes now so that a late write error reported by close() is not lost.
    bool Close()
    {
        // The member is cleared before closing, so the destructor cannot close the same number
        // again after another thread has been given it.
        const int fd = std::exchange(_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int _fd;
};

// writeMutex guards writeCount and hook; folderMutex guards dataFolder.
struct FilesState {
    std::mutex writeMutex;
    unsigned long long writeCount = 0;
    AtomicWriteHook hook;
    std::mutex folderMutex;
    std::optional<fs::path> dataFolder;
};

FilesState& State()
{
    static FilesState state;
    return state;
}

void SetError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

// The error number comes in as an argument because building the text may change errno.
std::string Describe(std::string_view what, const fs::path& path, int errnoValue)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errnoValue);
}

bool WriteAll(int fd, std::string_view bytes)
{
    // One write may take only part of the bytes, so the loop goes on with the rest. On false,
    // errno still tells the caller why.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void CallHook(const AtomicWriteHook& hook, AtomicWriteStep step, const fs::path& target)
{
    if (hook) hook(step, target);
}

fs::path DefaultDataFolder()
{
    // An empty variable counts as unset. With only HOME=/home/x set, the result is
    // /home/x/.local/share/squadlanes.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "squadlanes";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "squadlanes";
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return (ec ? fs::path("/tmp") : temp) / "squadlanes";
}

} // namespace

std::optional<std::string> ReadTextFile(const fs::path& path, std::string* error)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        SetError(error, Describe("cannot open", path, errno));
        return std::nullopt;
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // A folder can be opened for reading and fails only here. Text read before a failure
            // is dropped, so a caller never gets part of a file.
            SetError(error, Describe("cannot read", path, errno));
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

bool IsTempFileOf(const fs::path& candidate, const fs::path& target)
{
    // Parents are compared as written, without asking the disk: "a/f.tmp" is no temp file of
    // "./a/f".
    if (candidate.parent_path() != target.parent_path()) return false;
    const std::string prefix = target.filename().string() + ".tmp";
    const std::string name = candidate.filename().string();
    // For "save.json" this accepts "save.json.tmp" and "save.json.tmp-12-3", but not
    // "save.json.tmpx".
    return name == prefix || name.starts_with(prefix + "-");
}

std::vector<fs::path> TempFilesOf(const fs::path& target)
{
    std::vector<fs::path> found;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    // A folder that cannot be listed gives an empty result; an error midway ends the walk with
    // what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Built on the target's own parent: for a bare file name the iterator yields "./name",
        // whose parent "." would not equal the target's empty one.
        const fs::path candidate = target.parent_path() / it->path().filename();
        if (IsTempFileOf(candidate, target)) found.push_back(candidate);
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool WriteTextFileAtomic(const fs::path& path, std::string_view text, std::string* error)
{
    FilesState& s = State();
    std::lock_guard lock(s.writeMutex);

    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        SetError(error, "cannot create folder " + folder.string() + ": " + ec.message());
        return false;
    }

    // A name no other process or earlier write uses, so two writers never share one temp file;
    // O_EXCL steps over a leftover whose process id has since been reused.
    fs::path temp;
    {
        int created = -1;
        for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
            temp = path;
            // For example "save.json.tmp-4242-7". It lies in the target's folder because rename
            // cannot cross file systems, and its form is one IsTempFileOf recognises.
            temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++s.writeCount);
            created = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // Only a taken name is worth another try, with the next number. Other errors end the
            // loop with errno kept for the message below.
            if (created < 0 && errno != EEXIST) break;
        }
        FileDescriptor fd(created);
        if (!fd.IsOpen()) {
            SetError(error, Describe("cannot create a temp file for", path, errno));
            return false;
        }
        // Split so that the hook can run with the file half written: 5 bytes go as 2 and 3. Empty
        // text writes nothing and still yields an empty file.
        const std::string_view firstHalf = text.substr(0, text.size() / 2);
        const std::string_view secondHalf = text.substr(firstHalf.size());
        int failure = 0;
        if (!WriteAll(fd.Get(), firstHalf)) {
            failure = errno;
        } else {
            CallHook(s.hook, AtomicWriteStep::TempPartlyWritten, path);
            // Without the fsync the rename can reach the disk before the data, and a power cut
            // would leave an empty target in place of the old one.
            if (!WriteAll(fd.Get(), secondHalf) || ::fsync(fd.Get()) != 0) failure = errno;
        }
        // Close runs even after a failed write, but the first failure is the one reported.
        if (!fd.Close() && failure == 0) failure = errno;
        if (failure != 0) {
            SetError(error, Describe("cannot write", path, failure));
            ::unlink(temp.c_str());
            return false;
        }
    }
    CallHook(s.hook, AtomicWriteStep::TempSynced, path);

    // The switch happens in one step, so the path never names a partly written file.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, Describe("cannot replace", path, errno));
        ::unlink(temp.c_str());
        return false;
    }
    CallHook(s.hook, AtomicWriteStep::Renamed, path);

    // The rename lives in the folder's entry; sync it so the new name survives a power cut.
    // The new contents are already in place, so a folder that cannot be synced is not a failure.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) ::fsync(dir.Get());
    return true;
}

fs::path DataFolder()
{
    FilesState& s = State();
    std::lock_guard lock(s.folderMutex);
    if (!s.dataFolder) s.dataFolder = DefaultDataFolder();
    return *s.dataFolder;
}

void SetDataFolder(fs::path folder)
{
    FilesState& s = State();
    std::lock_guard lock(s.folderMutex);
    // An empty path restores the default, which the next DataFolder call works out from the
    // environment again.
    if (folder.empty())
        s.dataFolder.reset();
    else
        s.dataFolder = std::move(folder);
}

void SetAtomicWriteHookForTests(AtomicWriteHook hook)
{
    FilesState& s = State();
    // Waits for a write in progress, so one write sees the same hook at all its steps.
    std::lock_guard lock(s.writeMutex);
    s.hook = std::move(hook);
}

} // namespace engine
