#pragma once
// The window and its OpenGL ES 3.0 context, the frame target the renderers draw into,
// and read-back of the finished frame.
//
// A frame is BeginFrame (binds and clears the frame target), any Renderer3D / Renderer2D drawing,
// then EndFrame (resolves multisampling, shows the frame in the window, swaps). The finished
// frame stays in the context after the swap, so ReadPixels and WritePng work between frames.
//
// Offscreen mode needs no display: SDL's "offscreen" video driver makes an EGL context that
// Mesa renders on the CPU (llvmpipe). Nothing else has to be set in the environment. On llvmpipe
// four-sample multisampling roughly doubles the cost of a busy frame; headless runs may turn it off.
//
// Every call, and every renderer, belongs to the thread that created the context. Mouse and touch
// positions arrive in window coordinates: times PixelDensity() they are drawable pixels.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/Result.h"
#include "engine/render/Bitmap.h"

struct SDL_Window;

namespace engine {

struct GraphicsOptions {
    int width = 540;                  // window width in screen coordinates
    int height = 960;                 // window height in screen coordinates (portrait 9:16)
    std::string title = "Game";       // window title
    bool offscreen = false;           // render without a display through SDL's offscreen driver
    bool resizable = true;            // the user may resize a visible window
    bool vsync = true;                // swaps wait for the display refresh (no effect offscreen)
    int msaaSamples = 4;              // multisampling of the frame target; 0 or 1 is off; clamped to the GPU's limit
};

struct PixelSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

class GraphicsContext {
public:
    // Opens the window and the context and makes it current; the error says what failed. Never throws.
    static Result<std::unique_ptr<GraphicsContext>> Create(const GraphicsOptions& options);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // ---- frames
    void BeginFrame(Color clearColor = Color::Black()); // binds the frame target sized to the drawable, clears colour and depth
    void EndFrame();                                  // resolves, presents and swaps; the frame stays readable
    PixelSize FrameSize() const;                      // pixels of the frame target, fixed from BeginFrame to EndFrame
    bool InFrame() const;                             // between BeginFrame and EndFrame
    std::uint64_t FramesEnded() const;                // frames finished by EndFrame so far
    void Finish() const;                              // blocks until the GPU has done all submitted work (timing)

    // ---- window
    SDL_Window* Window() const;                       // owned by the context, valid for its life (event loop, title)
    PixelSize WindowSize() const;                     // screen coordinates, the unit of mouse and touch events
    PixelSize DrawableSize() const;                   // pixels; larger than WindowSize on high-DPI screens
    float PixelDensity() const;                       // drawable pixels per screen coordinate (1 on plain screens)
    bool Offscreen() const;                           // created with the offscreen driver
    int MsaaSamples() const;                          // samples of the frame target; 1 when multisampling is off
    const std::string& RendererName() const;          // the GL renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"

    // ---- read-back (between frames)
    Bitmap ReadPixels() const;                        // the last finished frame, RGBA8 top-down; empty before the first EndFrame
    bool WritePng(const std::string& path) const;     // the last finished frame as a PNG; false (logged) when none or on a write error

private:
    struct State;
    explicit GraphicsContext(std::unique_ptr<State> state);
    bool EnsureTarget(PixelSize size); // false when the GPU rejects the buffers

    std::unique_ptr<State> _state;
};

} // namespace engine
