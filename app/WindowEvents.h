#pragma once
// SDL's window events into the engine: the mouse as a simulated touch (finger 0 while the button is
// held), SDL touches as touches with small finger ids, keys, resizes (the Input's screen size in
// drawable pixels), focus and background changes as app pauses, and closing the window.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/render/GraphicsContext.h"

namespace engine {
class World;
} // namespace engine

namespace app {

// What turns window coordinates into input pixels.
struct WindowGeometry {
    engine::PixelSize window;   // screen coordinates, the unit of mouse events
    engine::PixelSize drawable; // pixels
    float density = 1;          // drawable pixels per screen coordinate
};

class WindowEvents {
public:
    // The geometry of the context's window, read at every pump.
    explicit WindowEvents(engine::GraphicsContext& context);
    // Any source of geometry: a window the test pretends to have.
    explicit WindowEvents(std::function<WindowGeometry()> geometry) : _geometry(std::move(geometry)) {}

    // Handles every queued event. Returns false once the window was closed (the quit notice has
    // then been sent to the World).
    bool Pump(engine::World& world);
    void SyncScreenSize(engine::World& world);   // the Input's screen size from the drawable

private:
    int FingerSlot(std::int64_t sdlFinger, bool allocate);
    void ReleaseFinger(std::int64_t sdlFinger);

    std::function<WindowGeometry()> _geometry;
    std::vector<std::optional<std::int64_t>> _fingers;   // SDL finger id per engine finger id; empty: free
    bool _paused = false;
};

} // namespace app
