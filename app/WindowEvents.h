#pragma once
// SDL's window events into the engine: the mouse as a simulated touch (finger 0 while the button is
// held), SDL touches as touches with small finger ids, keys, resizes (the Input's screen size in
// drawable pixels), focus and background changes as app pauses, and closing the window.

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {
class GraphicsContext;
class World;
} // namespace engine

namespace app {

class WindowEvents {
public:
    explicit WindowEvents(engine::GraphicsContext& context) : _context(context) {}

    // Handles every queued event. Returns false once the window was closed (the quit notice has
    // then been sent to the World).
    bool Pump(engine::World& world);
    void SyncScreenSize(engine::World& world);   // the Input's screen size from the drawable

private:
    int FingerSlot(std::int64_t sdlFinger, bool allocate);
    void ReleaseFinger(std::int64_t sdlFinger);

    engine::GraphicsContext& _context;
    std::vector<std::optional<std::int64_t>> _fingers;   // SDL finger id per engine finger id; empty: free
    bool _paused = false;
};

} // namespace app
