// A window whose swaps do not wait for the display keeps to the display's rate by itself.
#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PacedFramePeriod, OnlyAWindowWhoseSwapsDoNotWaitPacesItself)
{
    const struct {
        bool vsync;
        int refreshHz;
        std::optional<double> period;
    } cases[] = {
        {true, 60, std::nullopt},
        {true, 0, std::nullopt},
        {false, 60, 1.0 / 60},
        {false, 144, 1.0 / 144},
        {false, 0, 1.0 / 60}, // the display does not say
        {false, -1, 1.0 / 60},
    };
    // With swaps that wait, the period is empty even when the rate is 0. Without that wait, 144 Hz
    // gives 1/144 s, and a rate of 0 or below falls back to 1/60 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vsync " << c.vsync << ", " << c.refreshHz << " Hz");
        const std::optional<double> period = app::PacedFramePeriod(c.vsync, c.refreshHz);
        // Both sides must agree on being empty before the values are compared, because c.period is
        // dereferenced below on the strength of period alone.
        ASSERT_EQ(period.has_value(), c.period.has_value());
        if (period) {
            EXPECT_DOUBLE_EQ(*period, *c.period);
        }
    }
}

TEST(FramePacer, StartsEachFrameAPeriodAfterTheLastAndNeverCatchesUp)
{
    // One pacer serves every row, so the rows depend on their order: each wait is measured from
    // the start that the row before it set. After 1.000 the next starts fall at 1.010 and 1.020.
    // The third is due at 1.030 but is asked for at 1.035, so the count restarts there, and at
    // 1.036 the wait runs to 1.045.
    app::FramePacer pacer(0.010);
    const struct {
        double now; // the clock as a frame ends
        double wait;
        const char* what;
    } frames[] = {
        {1.000, 0.000, "the first frame sets the count going"},
        {1.004, 0.006, "a quick frame waits for the period"},
        {1.013, 0.007, "counted from when the last frame started, not when it ended"},
        {1.035, 0.000, "an overrun starts the next frame at once"},
        {1.036, 0.009, "and the count goes on from there, with no burst of short frames"},
        {1.055, 0.000, "a frame that took the whole period waits nothing"},
    };
    for (const auto& f : frames) EXPECT_NEAR(pacer.SecondsToWait(f.now), f.wait, 1e-9) << f.what;
}

} // namespace
