/*
 * Checks the throttle on ad retry log lines by passing times in by hand and counting what reaches
 * the fixture's captured log, so no real clock is involved.
 */
#include "game/ads/AdRetryLog.h"

#include "tests/support/WorldFixture.h"

namespace game {
namespace {

using AdRetryLogTest = testing_support::WorldFixture;

TEST_F(AdRetryLogTest, AKeyWritesAtMostOnceInTwentySecondsCountedFromItsLastWrittenLine)
{
    AdRetryLog log;
    // The times sit around the edge of the window. The drop at 19 must not restart it, or 21 would
    // fall inside too. After the line at 21, 40.9 is 19.9 s later and dropped, while 41 is exactly
    // 20 s later and written.
    const struct {
        double at;
        const char* key;
        bool written;
    } lines[] = {
        {0, "k", true},   {19, "k", false}, // dropped: does not move the window
        {21, "k", true},  {21, "other", true}, {40.9, "k", false}, {41, "k", true},
        {41, "", true},   {41, "", true},  // no key: always written
    };
    for (const auto& line : lines) {
        const std::size_t before = logLines.size();
        log.LogRetryMessageThrottled(line.key, "line", line.at);
        EXPECT_EQ(logLines.size() - before, line.written ? 1u : 0u) << line.key << " at " << line.at;
    }
}

TEST_F(AdRetryLogTest, WarningsAndInfoShareTheWindowAndClearForgetsIt)
{
    AdRetryLog log;
    log.LogRetryWarningThrottled("k", "failed", 0);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines.back().level, engine::LogLevel::Warning);
    log.LogRetryMessageThrottled("k", "info", 1);
    EXPECT_EQ(logLines.size(), 1u);
    log.Clear();
    log.LogRetryMessageThrottled("k", "info", 2);
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLines.back().level, engine::LogLevel::Info);
}

} // namespace
} // namespace game
