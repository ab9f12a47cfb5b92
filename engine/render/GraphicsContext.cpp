/*
 * Owns an SDL window, its OpenGL ES context and a separate frame target, and carries each frame
 * from that target to the window. Create starts SDL video, opens window and context, then builds
 * the target. A frame is BeginFrame, drawing, EndFrame: the first refits the target to the
 * drawable and clears it, the second resolves multisampling, copies the picture to the window and
 * swaps. ReadPixels and WritePng take the resolved picture, so they need a finished frame.
 * Everything lives in State, whose teardown order matters.
 */
#include "engine/render/GraphicsContext.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/platform/Log.h"
#include "engine/render/GlObjects.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
// Where this stays undefined, #if reads it as 0 and KeepDriverLoaded does nothing.
#define ENGINE_RENDER_PIN_DRIVER 1
#endif

namespace engine {

namespace {

// Starts SDL's video subsystem and stops it again; SDL counts the starts, so other users are unaffected.
struct VideoSubsystem {
    // Set only once SDL_InitSubSystem has succeeded; otherwise a failed start would be answered by
    // a stop that takes away another user's count.
    bool started = false;
    VideoSubsystem() = default;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem()
    {
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

struct ContextDeleter {
    void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};

#if ENGINE_RENDER_PIN_DRIVER
int PinLibrary(dl_phdr_info* info, size_t, void*)
{
    // The main program is listed with an empty name and is skipped. RTLD_NOLOAD touches only
    // libraries already loaded, and RTLD_NODELETE keeps them mapped after their last close.
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // A nonzero return would end the walk early.
    return 0;
}
#endif

// SDL unloads the GL driver with the last window. Mesa leaves global allocations behind when its
// driver is unmapped (leak reports under the sanitizers) and a reload costs the next context its
// whole start-up, so once a context works every library then loaded stays for the process's life.
void KeepDriverLoaded()
{
#if ENGINE_RENDER_PIN_DRIVER
    // Once per process: libraries loaded after the first working context aren't pinned.
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(PinLibrary, nullptr);
#endif
}

// SDL keeps only its latest error text, so call this right after the call that failed.
std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

} // namespace

struct GraphicsContext::State {
    // Declared in teardown order reversed: GL objects go first, the video subsystem last.
    VideoSubsystem video;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<void, ContextDeleter> context;
    bool offscreen = false;
    // 1 means no multisampling; drawFbo and drawColor are then empty and drawing goes straight
    // into resolveFbo.
    int samples = 1;
    std::string rendererName;

    // The frame target: multisampled colour and depth that resolve into a plain colour buffer,
    // or, without multisampling, the plain colour buffer with its own depth.
    PixelSize size;
    gl::Framebuffer drawFbo;
    gl::Renderbuffer drawColor;
    gl::Renderbuffer depth;
    gl::Framebuffer resolveFbo;
    gl::Renderbuffer resolveColor;
    bool inFrame = false;
    // True while resolveColor holds a finished picture; a rebuilt target clears it until the next
    // EndFrame.
    bool hasFrame = false;
    std::uint64_t framesEnded = 0;

    ~State()
    {
        // The GL objects below need their context current while they are deleted.
        if (context) SDL_GL_MakeCurrent(window.get(), context.get());
        // Emptied handles do nothing when the members are destroyed after this body, so no GL call
        // follows the context's end.
        drawFbo.Reset();
        drawColor.Reset();
        depth.Reset();
        resolveFbo.Reset();
        resolveColor.Reset();
    }
};

Result<std::unique_ptr<GraphicsContext>> GraphicsContext::Create(const GraphicsOptions& options)
{
    using R = Result<std::unique_ptr<GraphicsContext>>;
    if (options.width <= 0 || options.height <= 0)
        return R::Failure("window size must be positive, got " + std::to_string(options.width) + "x" +
                          std::to_string(options.height));

    // Every failure return below destroys `state`, which undoes just the steps already taken: null
    // window and context pointers are skipped, and so are empty GL handles.
    auto state = std::make_unique<State>();
    state->offscreen = options.offscreen;

    // SDL runs one video driver at a time, so a driver that is already up is accepted only if it
    // is of the kind asked for.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool isOffscreen = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
        if (isOffscreen != options.offscreen)
            return R::Failure(std::string("SDL video already runs with the \"") + (driver ? driver : "?") +
                              "\" driver; an " + (options.offscreen ? "offscreen" : "on-screen") +
                              " context needs it stopped first");
    } else if (options.offscreen) {
        // Override priority makes the hint win over a driver named in the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
        // Drops an "offscreen" hint left by an earlier context, which would leave this window
        // invisible.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return R::Failure(SdlError("SDL video could not start"));
    state->video.started = true;

    // These attributes are global to SDL and outlast a window, so start from the defaults. They
    // must be set before the window is created, since its pixel format is chosen from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Depth and multisampling live in the frame target, so the window's own buffer needs neither.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // ES 3.0 also refuses to blit into a multisampled buffer, which is what EndFrame does with the
    // window.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    state->window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         options.width, options.height, flags));
    if (!state->window) return R::Failure(SdlError("window could not be created"));

    state->context.reset(SDL_GL_CreateContext(state->window.get()));
    if (!state->context) return R::Failure(SdlError("OpenGL ES 3.0 context could not be created"));
    if (SDL_GL_MakeCurrent(state->window.get(), state->context.get()) != 0)
        return R::Failure(SdlError("OpenGL ES context could not be made current"));
    KeepDriverLoaded();

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Compares 11 characters, up to the major version: "OpenGL ES 3.2" passes, "OpenGL ES 2.0"
    // doesn't.
    if (version == nullptr || std::strncmp(version, "OpenGL ES 3", 11) != 0)
        return R::Failure(std::string("OpenGL ES 3 is required, the context offers ") +
                          (version ? version : "no version"));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state->rendererName = renderer ? renderer : "";

    // The interval applies to the current context, so this comes after it is made current. A
    // refusal is logged only when vsync was wanted, and doesn't fail Create.
    if (!options.offscreen && SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        Log::Info(SdlError("vsync is not available"));

    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for 8 where the driver allows 4 gives 4; asking for 0 gives 1.
    state->samples = std::clamp(options.msaaSamples, 1, std::max(1, static_cast<int>(maxSamples)));

    auto context = std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(state)));
    // Sized by the drawable, which on a high-density display has more pixels than the options'
    // width and height.
    if (!context->EnsureTarget(context->DrawableSize()))
        return R::Failure("the frame target is incomplete at " + std::to_string(context->FrameSize().width) + "x" +
                          std::to_string(context->FrameSize().height));
    return R::Success(std::move(context));
}

GraphicsContext::GraphicsContext(std::unique_ptr<State> state) : _state(std::move(state)) {}

GraphicsContext::~GraphicsContext() = default;

bool GraphicsContext::EnsureTarget(PixelSize size)
{
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    State& s = *_state;
    // BeginFrame comes through here every frame, so an unchanged size must cost nothing.
    if (s.resolveFbo && s.size == size) return true;
    s.size = size;
    // The new buffers hold no picture yet, so ReadPixels has to return an empty one.
    s.hasFrame = false;

    // Assigning a new handle deletes the old object, so a resize doesn't leak.
    s.resolveColor = gl::MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, s.resolveColor.Id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    s.resolveFbo = gl::MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, s.resolveFbo.Id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.resolveColor.Id());

    s.depth = gl::MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth.Id());
    // Colour and depth need the same sample count, or the framebuffer is incomplete.
    if (s.samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s.samples, GL_DEPTH24_STENCIL8, size.width, size.height);
        s.drawColor = gl::MakeRenderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, s.drawColor.Id());
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s.samples, GL_RGBA8, size.width, size.height);
        s.drawFbo = gl::MakeFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo.Id());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.drawColor.Id());
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
        s.drawColor.Reset();
        s.drawFbo.Reset();
    }
    // Goes to whichever framebuffer is still bound: drawFbo with multisampling, resolveFbo
    // without. Binding another one before this line would give the depth to the wrong target.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth.Id());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Without multisampling this checks the same framebuffer a second time.
    glBindFramebuffer(GL_FRAMEBUFFER, s.resolveFbo.Id());
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) Log::Error("GraphicsContext: the frame target is incomplete");
    return complete;
}

void GraphicsContext::BeginFrame(Color clearColor)
{
    State& s = *_state;
    // Another context may have been made current since the last frame.
    SDL_GL_MakeCurrent(s.window.get(), s.context.get());
    EnsureTarget(DrawableSize());
    glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo ? s.drawFbo.Id() : s.resolveFbo.Id());
    glViewport(0, 0, s.size.width, s.size.height);
    // glClear obeys the scissor and the write masks, so state left by earlier drawing would leave
    // parts of the old frame standing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Alpha is fixed at 1; the alpha of clearColor is ignored.
    glClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s.inFrame = true;
}

void GraphicsContext::EndFrame()
{
    State& s = *_state;
    if (!s.inFrame) {
        Log::Warning("GraphicsContext: EndFrame without BeginFrame is ignored");
        return;
    }
    // The scissor would clip the blits as well.
    glDisable(GL_SCISSOR_TEST);
    const int w = s.size.width, h = s.size.height;
    if (s.drawFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.drawFbo.Id());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo.Id());
        // A multisampled source must be resolved between equal rects, so any scaling waits for the
        // second blit.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Tiled GPUs then skip writing the multisampled buffers back to memory.
        const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_STENCIL_ATTACHMENT};
        glBindFramebuffer(GL_FRAMEBUFFER, s.drawFbo.Id());
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, discard);
    }
    // Asked again because the window may have been resized since BeginFrame; the blit below then
    // stretches the frame to fit.
    const PixelSize window = DrawableSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolveFbo.Id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, window.width, window.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(s.window.get());
    s.inFrame = false;
    s.hasFrame = true;
    ++s.framesEnded;
}

void GraphicsContext::Finish() const
{
    SDL_GL_MakeCurrent(_state->window.get(), _state->context.get());
    // Blocks until the GPU has carried out every command issued so far.
    glFinish();
}

PixelSize GraphicsContext::FrameSize() const { return _state->size; }
bool GraphicsContext::InFrame() const { return _state->inFrame; }
std::uint64_t GraphicsContext::FramesEnded() const { return _state->framesEnded; }
SDL_Window* GraphicsContext::Window() const { return _state->window.get(); }
bool GraphicsContext::Offscreen() const { return _state->offscreen; }
int GraphicsContext::MsaaSamples() const { return _state->samples; }
const std::string& GraphicsContext::RendererName() const { return _state->rendererName; }

PixelSize GraphicsContext::WindowSize() const
{
    PixelSize size;
    SDL_GetWindowSize(_state->window.get(), &size.width, &size.height);
    return size;
}

PixelSize GraphicsContext::DrawableSize() const
{
    PixelSize size;
    SDL_GL_GetDrawableSize(_state->window.get(), &size.width, &size.height);
    return size;
}

float GraphicsContext::PixelDensity() const
{
    const PixelSize window = WindowSize();
    // A drawable 1600 pixels wide in a window 800 wide gives 2. A zero width gives 1 instead of
    // dividing by zero.
    return window.width > 0 ? static_cast<float>(DrawableSize().width) / static_cast<float>(window.width) : 1.0f;
}

Bitmap GraphicsContext::ReadPixels() const
{
    const State& s = *_state;
    Bitmap image;
    if (!s.hasFrame) return image;
    SDL_GL_MakeCurrent(s.window.get(), s.context.get());
    image.width = s.size.width;
    image.height = s.size.height;
    const size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<size_t>(image.height));
    // Read from here and not from the window, whose back buffer is undefined after a swap.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolveFbo.Id());
    // An RGBA8 row is always a multiple of 4 bytes, so this alignment adds no padding and rows
    // stay `row` bytes apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows start at the bottom; pictures start at the top.
    image.pixels.resize(bottomUp.size());
    // With height 3, picture row 0 comes from GL row 2, and row 2 from GL row 0.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + static_cast<size_t>(y) * row,
                    bottomUp.data() + static_cast<size_t>(image.height - 1 - y) * row, row);
    return image;
}

bool GraphicsContext::WritePng(const std::string& path) const
{
    if (!_state->hasFrame) {
        Log::Warning("GraphicsContext: no finished frame to write to " + path);
        return false;
    }
    // Qualified because the member of the same name hides the free function.
    return engine::WritePng(ReadPixels(), path);
}

} // namespace engine
