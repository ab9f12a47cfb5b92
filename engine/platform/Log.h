#pragma once
// The engine's log: three levels, a minimum level, and hooks that receive every line kept.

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

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Lines below the minimum level are dropped before they reach stderr or any hook. Default: Info.
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();

    // Hooks run on the thread that logs, in the order added. The id removes the hook again.
    static HookId AddHook(Hook hook);
    static void RemoveHook(HookId id);

    // stderr output can be silenced (tests keep it quiet and read lines through a hook). Default: on.
    static void SetEchoToStderr(bool echo);
};

} // namespace engine
