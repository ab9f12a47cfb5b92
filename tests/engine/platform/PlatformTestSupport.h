#pragma once
// Helpers for the platform tests: a unique temp folder, a log capture and a child process.

#include "engine/platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform_test {

// A fresh folder under the system temp folder (or `base`), removed with everything in it at the end.
class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    explicit TempDir(const std::filesystem::path& base)
    {
        static std::atomic<int> counter{0};
        const std::string name = "squadlanes-platform-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(std::random_device{}());
        _path = base / name;
        std::filesystem::create_directories(_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(_path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path _path;
};

// A folder in memory where the system has one: the tests that save thousands of times measure the
// store's logic, not the disk's fsync.
inline std::filesystem::path MemoryBackedTempBase()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Keeps every log line written while it lives and silences stderr.
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };

    LogCapture()
    {
        engine::Log::SetEchoToStderr(false);
        _id = engine::Log::AddHook([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(_mutex);
            _lines.push_back({level, std::string(text)});
        });
    }
    ~LogCapture()
    {
        engine::Log::RemoveHook(_id);
        engine::Log::SetEchoToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines(engine::LogLevel level) const
    {
        std::lock_guard lock(_mutex);
        std::vector<Line> found;
        for (const Line& l : _lines)
            if (l.level == level) found.push_back(l);
        return found;
    }
    std::vector<Line> Errors() const { return Lines(engine::LogLevel::Error); }

private:
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
    engine::Log::HookId _id = 0;
};

// Runs `body` in a forked child that ends with _exit(0) (no test framework or sanitizer exit work
// runs there) and returns the child's wait status. The body must not use test assertions.
inline int RunInChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline bool KilledBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

} // namespace platform_test
