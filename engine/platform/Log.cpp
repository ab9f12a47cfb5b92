#include "engine/platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct HookEntry {
    Log::HookId id;
    Log::Hook hook;
};

struct LogState {
    std::mutex mutex;
    std::vector<HookEntry> hooks;
    Log::HookId nextId = 1;
    std::atomic<int> minimum{static_cast<int>(LogLevel::Info)};
    std::atomic<bool> echo{true};
};

LogState& State()
{
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message)
{
    LogState& s = State();
    if (static_cast<int>(level) < s.minimum.load(std::memory_order_relaxed)) return;
    if (s.echo.load(std::memory_order_relaxed))
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    // Copy the hooks so a hook may add or remove hooks, or log, without deadlocking.
    std::vector<HookEntry> hooks;
    {
        std::lock_guard lock(s.mutex);
        hooks = s.hooks;
    }
    for (const HookEntry& e : hooks) e.hook(level, message);
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum.store(static_cast<int>(level)); }
LogLevel Log::MinimumLevel() { return static_cast<LogLevel>(State().minimum.load()); }

Log::HookId Log::AddHook(Hook hook)
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const HookId id = s.nextId++;
    s.hooks.push_back({id, std::move(hook)});
    return id;
}

void Log::RemoveHook(HookId id)
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.hooks, [id](const HookEntry& e) { return e.id == id; });
}

void Log::SetEchoToStderr(bool echo) { State().echo.store(echo); }

} // namespace engine
