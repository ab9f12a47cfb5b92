/*
 * Spaces frame starts at least one period apart, counting from the previous start.
 */
#include "app/FramePacer.h"

namespace app {

namespace {
constexpr int UnknownRefreshHz = 60;
}

std::optional<double> PacedFramePeriod(bool swapsWaitForDisplay, int refreshHz)
{
    if (swapsWaitForDisplay) return std::nullopt;
    return 1.0 / static_cast<double>(refreshHz > 0 ? refreshHz : UnknownRefreshHz);
}

double FramePacer::SecondsToWait(double now)
{
    // With period 0.02 and start 1.00, now 1.015 waits 0.005.
    const double due = _frameStart ? *_frameStart + _period : now;
    const double start = now < due ? due : now;
    _frameStart = start;
    return start - now;
}

} // namespace app
