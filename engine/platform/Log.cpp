#include "engine/platform/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// One hook. Removal marks it removed, then waits until no call that began before is running.
struct HookSlot {
    Log::HookId id = 0;
    Log::Hook hook;
    std::atomic<int> calls{0}; // calls in progress, or about to test `removed`
    std::atomic<bool> removed{false};
};

using HookList = std::vector<std::shared_ptr<HookSlot>>;

struct LogState {
    std::mutex mutex; // guards `hooks` and `nextId`; held only to copy or replace them
    std::condition_variable callEnded;
    std::shared_ptr<const HookList> hooks = std::make_shared<const HookList>();
    Log::HookId nextId = 1;
    std::atomic<int> minimum{static_cast<int>(LogLevel::Info)};
    std::atomic<bool> echo{true};
};

LogState& State()
{
    // Never destroyed: see the header.
    static LogState* const state = new LogState;
    return *state;
}

// Constant-initialised, so the crash path never reaches State() and its first-use allocation.
std::atomic<Log::CrashSink> g_crashSink{nullptr};

// The hooks this thread is inside, innermost first; RemoveHook does not wait for these.
struct RunningHook {
    const HookSlot* slot;
    const RunningHook* outer;
};
thread_local const RunningHook* t_running = nullptr;

// Counts one call of `slot` from before it tests `removed` until it has returned (or thrown).
class HookCall {
public:
    HookCall(LogState& state, HookSlot& slot) : _state(state), _slot(slot), _running{&slot, t_running}
    {
        _slot.calls.fetch_add(1, std::memory_order_seq_cst);
        t_running = &_running;
    }
    ~HookCall()
    {
        t_running = _running.outer;
        if (_slot.calls.fetch_sub(1, std::memory_order_seq_cst) == 1 && _slot.removed.load(std::memory_order_seq_cst)) {
            std::lock_guard lock(_state.mutex);
            _state.callEnded.notify_all();
        }
    }
    HookCall(const HookCall&) = delete;
    HookCall& operator=(const HookCall&) = delete;

private:
    LogState& _state;
    HookSlot& _slot;
    RunningHook _running;
};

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
    // A snapshot, so a hook may add or remove hooks, or log, and no lock is held while hooks run.
    std::shared_ptr<const HookList> hooks;
    {
        std::lock_guard lock(s.mutex);
        hooks = s.hooks;
    }
    for (const std::shared_ptr<HookSlot>& slot : *hooks) {
        const HookCall call(s, *slot);
        if (!slot->removed.load(std::memory_order_seq_cst)) slot->hook(level, message);
    }
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum.store(static_cast<int>(level)); }
LogLevel Log::MinimumLevel() { return static_cast<LogLevel>(State().minimum.load()); }

Log::HookId Log::AddHook(Hook hook)
{
    LogState& s = State();
    auto slot = std::make_shared<HookSlot>();
    slot->hook = std::move(hook);
    std::lock_guard lock(s.mutex);
    slot->id = s.nextId++;
    auto hooks = std::make_shared<HookList>(*s.hooks);
    hooks->push_back(std::move(slot));
    s.hooks = std::move(hooks);
    return s.hooks->back()->id;
}

void Log::RemoveHook(HookId id)
{
    LogState& s = State();
    std::unique_lock lock(s.mutex);
    const auto found = std::find_if(s.hooks->begin(), s.hooks->end(), [id](const auto& slot) { return slot->id == id; });
    if (found == s.hooks->end()) return;
    const std::shared_ptr<HookSlot> slot = *found;
    auto hooks = std::make_shared<HookList>();
    hooks->reserve(s.hooks->size() - 1);
    for (const auto& other : *s.hooks)
        if (other != slot) hooks->push_back(other);
    s.hooks = std::move(hooks);

    // A call that counted itself before this store sees it and waits for; a later one sees
    // `removed` and skips the hook.
    slot->removed.store(true, std::memory_order_seq_cst);
    int own = 0;
    for (const RunningHook* r = t_running; r != nullptr; r = r->outer)
        if (r->slot == slot.get()) ++own;
    s.callEnded.wait(lock, [&] { return slot->calls.load(std::memory_order_seq_cst) <= own; });
    lock.unlock();
    // Destroyed here, on the removing thread, unless it is the hook this thread is running.
    if (own == 0) slot->hook = nullptr;
}

void Log::SetEchoToStderr(bool echo) { State().echo.store(echo); }

void Log::WriteCrash(std::string_view message) noexcept
{
    static constexpr std::string_view Prefix = "[crash] ";
    char line[Prefix.size() + 1000 + 1];
    const std::size_t kept = std::min<std::size_t>(message.size(), 1000);
    std::memcpy(line, Prefix.data(), Prefix.size());
    std::memcpy(line + Prefix.size(), message.data(), kept);
    line[Prefix.size() + kept] = '\n';
    const std::size_t length = Prefix.size() + kept + 1;
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(STDERR_FILENO, line + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (CrashSink sink = g_crashSink.load(std::memory_order_acquire)) sink(message);
}

void Log::SetCrashSink(CrashSink sink) noexcept { g_crashSink.store(sink, std::memory_order_release); }

} // namespace engine
