/*
 * Drains SDL's event queue and passes each event the engine cares about to the World or its Input.
 * Pointer positions are converted on the way, from SDL's top-left origin to the engine's
 * bottom-left one in drawable pixels. Two pieces of state outlive a pump: the table that gives
 * SDL's finger ids small slots, and the pause flag that merges overlapping focus and background
 * events.
 */
#include "app/WindowEvents.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace app {

namespace {

// The three range checks rely on Key numbering its letters, digits and function keys
// consecutively, as SDL does: SDLK_c is 2 past SDLK_a, so it becomes Key::A + 2. Keys without a
// counterpart give nullopt and are dropped by the caller.
std::optional<engine::Key> ToKey(SDL_Keycode code)
{
    using engine::Key;
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;   // a phone's back button
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    default: return std::nullopt;
    }
}

} // namespace

WindowEvents::WindowEvents(engine::GraphicsContext& context)
    : _geometry([&context] { return WindowGeometry{context.WindowSize(), context.DrawableSize(), context.PixelDensity()}; })
{
}

void WindowEvents::SyncScreenSize(engine::World& world)
{
    // Each side is raised to at least 1, so a drawable of 0 by 0 is reported as 1 by 1 and the
    // Input never gets an empty screen.
    const engine::PixelSize size = _geometry().drawable;
    world.System<engine::Input>().SetScreenSize(
        {static_cast<float>(std::max(size.width, 1)), static_cast<float>(std::max(size.height, 1))});
}

// A known finger keeps its slot; a new one takes the lowest free slot, or a new one at the end.
// With fingers in 0 and 1, lifting the first frees 0 for the next touch while the other stays 1.
// Without allocate, an unknown finger gives -1.
int WindowEvents::FingerSlot(std::int64_t sdlFinger, bool allocate)
{
    // SDL's ids are large and arbitrary; the game sees 0, 1, 2... as a phone reports them.
    for (std::size_t i = 0; i < _fingers.size(); ++i)
        if (_fingers[i] == sdlFinger) return static_cast<int>(i);
    if (!allocate) return -1;
    for (std::size_t i = 0; i < _fingers.size(); ++i)
        if (!_fingers[i]) {
            _fingers[i] = sdlFinger;
            return static_cast<int>(i);
        }
    _fingers.push_back(sdlFinger);
    return static_cast<int>(_fingers.size()) - 1;
}

void WindowEvents::ReleaseFinger(std::int64_t sdlFinger)
{
    const int slot = FingerSlot(sdlFinger, false);
    // The slot is emptied rather than erased, since erasing would shift the ids of fingers still
    // down.
    if (slot >= 0) _fingers[static_cast<std::size_t>(slot)].reset();
}

bool WindowEvents::Pump(engine::World& world)
{
    engine::Input& input = world.System<engine::Input>();
    const WindowGeometry geometry = _geometry();
    const engine::PixelSize window = geometry.window;
    const engine::PixelSize drawable = geometry.drawable;
    const float density = geometry.density;
    // Window coordinates (top-left, points) to input pixels (bottom-left).
    auto mousePixels = [&](int x, int y) {
        // In a window 600 high at density 2, a mouse at (100, 150) becomes (200, 900).
        return engine::Vector2{static_cast<float>(x) * density, static_cast<float>(window.height - y) * density};
    };
    auto fingerPixels = [&](float x, float y) {
        // SDL gives finger positions as fractions of the window, so they scale by the drawable and
        // need no density: (0.25, 0.25) on 1000 by 2000 pixels becomes (250, 1500).
        return engine::Vector2{x * static_cast<float>(drawable.width), (1.0f - y) * static_cast<float>(drawable.height)};
    };
    auto pause = [&](bool paused) {
        // Minimising can bring both a minimise and a focus loss; only the first changes the flag,
        // so the World hears of one pause. Touches are cancelled before that notice goes out.
        if (paused == _paused) return;
        _paused = paused;
        if (paused) input.InjectCancelAll();
        world.SendApplicationPause(paused);
    };

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            world.SendApplicationQuit();
            // Events queued behind the quit are left unread.
            return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED: pause(true); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED: pause(false); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: SyncScreenSize(world); break;
            default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: pause(true); break;
        case SDL_APP_DIDENTERFOREGROUND: pause(false); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also send mouse events; the finger events below already carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            input.InjectMouse(mousePixels(e.button.x, e.button.y), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.InjectMouse(mousePixels(e.motion.x, e.motion.y), (e.motion.state & SDL_BUTTON_LMASK) != 0);
            break;
        case SDL_FINGERDOWN: {
            const int finger = FingerSlot(e.tfinger.fingerId, true);
            input.InjectTouch(finger, engine::TouchPhase::Began, fingerPixels(e.tfinger.x, e.tfinger.y));
            break;
        }
        case SDL_FINGERMOTION: {
            const int finger = FingerSlot(e.tfinger.fingerId, false);
            if (finger >= 0)
                input.InjectTouch(finger, engine::TouchPhase::Moved, fingerPixels(e.tfinger.x, e.tfinger.y));
            break;
        }
        case SDL_FINGERUP: {
            const int finger = FingerSlot(e.tfinger.fingerId, false);
            if (finger >= 0)
                input.InjectTouch(finger, engine::TouchPhase::Ended, fingerPixels(e.tfinger.x, e.tfinger.y));
            // Freed only after the Ended touch has used the slot, so the next finger down can take
            // it.
            ReleaseFinger(e.tfinger.fingerId);
            break;
        }
        case SDL_KEYDOWN:
            // A held key makes SDL send further key-downs marked as repeats; only the first press
            // goes through.
            if (e.key.repeat) break;
            if (auto key = ToKey(e.key.keysym.sym)) input.InjectKeyDown(*key);
            break;
        case SDL_KEYUP:
            if (auto key = ToKey(e.key.keysym.sym)) input.InjectKeyUp(*key);
            break;
        default: break;
        }
    }
    return true;
}

} // namespace app
