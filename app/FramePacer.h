#pragma once
// Keeps a window whose buffer swaps do not wait for the display from drawing more frames than the
// display shows: a frame starts no sooner than one display period after the previous one started,
// and the loop sleeps until then. A frame that overran starts the next at once, with no rush to catch up.

#include <optional>

namespace app {

// The frame period a window must keep to itself: none when its swaps wait for the display (vsync),
// otherwise one over the display's refresh rate, or over 60 Hz when the display does not say.
std::optional<double> PacedFramePeriod(bool swapsWaitForDisplay, int refreshHz);

class FramePacer {
public:
    explicit FramePacer(double periodSeconds) : _period(periodSeconds) {}

    // Given the clock at the end of a frame (seconds, any origin, never decreasing), how long to
    // sleep before the next frame starts.
    double SecondsToWait(double now);

private:
    double _period;
    std::optional<double> _frameStart; // when the frame after the last call starts
};

} // namespace app
