/*
 * Filters log lines per key against the time each key last wrote, then passes what remains to the
 * engine log.
 */
#include "game/ads/AdRetryLog.h"

#include "engine/platform/Log.h"

namespace game {

void AdRetryLog::LogRetryThrottled(std::string_view key, std::string_view message, bool isWarning, double now)
{
    if (!key.empty()) {
        auto it = _retryLogLastTime.find(key);
        // Written at 100: at 119 it is dropped, at 120 it writes.
        if (it != _retryLogLastTime.end() && now - it->second < RetryLogThrottleWindowSeconds) return;
        if (it == _retryLogLastTime.end()) _retryLogLastTime.emplace(std::string(key), now);
        else it->second = now;
    }
    if (isWarning) engine::Log::Warning(message);
    else engine::Log::Info(message);
}

} // namespace game
