#pragma once
// The engine's log: three levels, a minimum level, and hooks that receive every line kept; any
// thread may log. Also a crash path for code that may not allocate or lock.
//
// The log is never destroyed: threads that are joined only while the process exits (the shared
// worker pool's) may log until the end.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class Log {
public:
    using Hook = std::function<void(LogLevel, std::string_view message)>;
    using HookId = int;
    // Receives each crash line; it must neither allocate nor lock either.
    using CrashSink = void (*)(std::string_view message) noexcept;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Lines below the minimum level are dropped before they reach stderr or any hook. Default: Info.
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();

    // Hooks run on the thread that logs, in the order added; a line goes to the hooks there were
    // when it began. The id removes the hook again.
    static HookId AddHook(Hook hook);
    // Once this returns the hook is never called again and has been destroyed: it waits for the
    // calls of it still running on other threads. A hook may remove itself (it is then destroyed
    // when its call ends); two hooks that remove each other from two threads at once wait forever.
    static void RemoveHook(HookId id);

    // stderr output can be silenced (tests keep it quiet and read lines through a hook). Default: on.
    static void SetEchoToStderr(bool echo);

    // ---- crash path: safe in a signal handler or while any lock may be held ----
    // Writes "[crash] <message>" to stderr and hands the message to the crash sink. Allocates
    // nothing, takes no lock and calls no hook; the stderr line is cut at 1000 bytes.
    static void WriteCrash(std::string_view message) noexcept;
    // The sink for crash lines; nullptr (the default) for none.
    static void SetCrashSink(CrashSink sink) noexcept;
};

} // namespace engine
