#pragma once
// Keeps retry chatter down: one line per message key in any 20 s of real time, paused game or not.
// The window counts from the last line actually written; a dropped line does not extend it.

#include <map>
#include <string>
#include <string_view>

namespace game {

class AdRetryLog {
public:
    static constexpr float RetryLogThrottleWindowSeconds = 20.0f;

    // Writes `message` as info (or a warning) unless `key` wrote a line less than the window ago.
    // `now` is real seconds since the app started. An empty key always writes.
    void LogRetryThrottled(std::string_view key, std::string_view message, bool isWarning, double now);
    void LogRetryMessageThrottled(std::string_view key, std::string_view message, double now)
    {
        LogRetryThrottled(key, message, false, now);
    }
    void LogRetryWarningThrottled(std::string_view key, std::string_view message, double now)
    {
        LogRetryThrottled(key, message, true, now);
    }

    void Clear() { _retryLogLastTime.clear(); }

private:
    std::map<std::string, double, std::less<>> _retryLogLastTime; // key -> when its last line was written
};

} // namespace game
