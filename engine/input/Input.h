#pragma once
// Touches, mouse and keyboard of a World, as of the current frame.
//
// Screen positions are in pixels with the origin at the bottom-left corner of the screen and y up
// (the UI's canvases use the same orientation); the app flips the window's top-left y when it feeds
// events in. The app and the tests inject events; they are queued and take effect at the next
// frame's input step, so components see them in that frame's Update. A source (one finger, the
// mouse button, one key) changes state at most once per frame: a tap injected as Began and Ended
// before a single step shows Began on that frame and Ended on the next.

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Event.h"

#include <bitset>
#include <deque>
#include <optional>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;      // pixels, origin bottom-left
    Vector2 deltaPosition; // pixels moved since the previous frame
    Vector2 startPosition; // pixels, where the finger went down
    bool simulated = false; // made from the mouse
};

enum class Key {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape, Space, Enter, Backspace, Tab,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

class Input final : public WorldSystem {
public:
    explicit Input(World& world);
    void Step(FramePhase phase) override;

    // ---- screen ----
    void SetScreenSize(Vector2 pixels);                  // set by the app (and tests); default 1080 x 1920
    Vector2 ScreenSize() const { return _screenSize; }

    // ---- touches (valid until the next input step) ----
    int TouchCount() const { return static_cast<int>(_touches.size()); }
    const Touch& GetTouch(int index) const;              // 0 <= index < TouchCount(), in the order the fingers went down
    std::optional<Touch> FindTouch(int fingerId) const;  // the finger's touch this frame, or none
    Event<const Touch&> OnFingerDown;                    // raised in the input step for each touch that began
    Event<const Touch&> OnFingerUp;                      // raised in the input step for each touch that ended or was canceled

    // The mouse appears as the touch of finger 0 while its button is held. Default: on.
    void SetTouchSimulation(bool on);
    bool IsTouchSimulationEnabled() const { return _touchSimulation; }
    // With multi-touch off only the first finger down is reported until it lifts. Default: on.
    void SetMultiTouchEnabled(bool on) { _multiTouch = on; }
    bool IsMultiTouchEnabled() const { return _multiTouch; }

    // ---- mouse (left button only) ----
    bool MousePresent() const { return _mousePresent; }  // true once a mouse event came in, or when set
    void SetMousePresent(bool present) { _mousePresent = present; }
    Vector2 MousePosition() const { return _mousePosition; } // pixels, origin bottom-left
    Vector2 MouseDelta() const { return _mouseDelta; }
    bool GetMouseButton() const { return _mouseHeld; }       // held
    bool GetMouseButtonDown() const { return _mouseDown; }   // pressed this frame
    bool GetMouseButtonUp() const { return _mouseUp; }       // released this frame

    // ---- keys ----
    bool GetKey(Key key) const;     // held
    bool GetKeyDown(Key key) const; // went down this frame
    bool GetKeyUp(Key key) const;   // went up this frame

    // ---- injection (queued for the next input step) ----
    void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);
    void InjectMouse(Vector2 position, bool buttonDown);
    void InjectKeyDown(Key key);
    void InjectKeyUp(Key key);
    // Ends every touch and held button and key at the next step (focus lost, app paused).
    void InjectCancelAll();

    // ---- a layer over the game ----
    // A full-screen layer of the platform's own (an ad, a system form) lies over the game, as on a
    // phone where it is a window of its own: while it is up the game's readers above (touches,
    // finger notices, the mouse button) see nothing of the presses on it. A press held when it
    // comes up is canceled for them; a press begun under it stays the layer's until it lifts, even
    // when the layer goes first. Takes effect at the next input step.
    void SetGameCovered(bool covered) { _coverWanted = covered; }
    bool IsGameCovered() const { return _covered; }
    // The layer's own touches, begun while it was up; the mouse button is among them as a simulated
    // touch of LayerMouseFingerId whatever the touch simulation says.
    int LayerTouchCount() const { return static_cast<int>(_layerTouches.size()); }
    const Touch& GetLayerTouch(int index) const; // 0 <= index < LayerTouchCount()
    static constexpr int LayerMouseFingerId = -1;

private:
    enum class EventKind { Touch, Mouse, KeyDown, KeyUp, CancelAll };
    struct Queued {
        EventKind kind = EventKind::Touch;
        int fingerId = 0;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position;
        bool buttonDown = false;
        Key key = Key::A;
    };

    static constexpr std::size_t KeyCount = static_cast<std::size_t>(Key::Count);

    void QueueKey(EventKind kind, Key key);
    void BeginFrame();
    bool MustWait(const Queued& e) const;
    void Apply(const Queued& e);
    void ApplyTouch(int fingerId, TouchPhase phase, Vector2 position, bool simulated);
    void UpdateTouch(Touch& touch, TouchPhase phase, Vector2 position);
    void ApplyMouse(Vector2 position, bool buttonDown);
    void ApplyLayerMouse(Vector2 position, bool buttonDown);
    void ApplyCover();
    void ApplyKey(Key key, bool down);
    void CancelAll();
    static Touch* Find(std::vector<Touch>& touches, int fingerId);
    Touch* Find(int fingerId) { return Find(_touches, fingerId); }
    bool FingerChanged(int fingerId) const;
    bool AnythingChanged() const;
    void RaiseFingerNotices();

    Vector2 _screenSize{1080, 1920};
    std::vector<Touch> _touches;
    std::vector<int> _ignoredFingers; // fingers down while multi-touch was off and another was tracked
    // Sources that changed state this frame; their later events wait for the next frame.
    std::vector<int> _fingersChanged;
    bool _mouseChanged = false;
    std::bitset<KeyCount> _keysChanged;
    std::deque<Queued> _queue;
    bool _touchSimulation = true;
    bool _multiTouch = true;
    bool _mousePresent = false;
    Vector2 _mousePosition;
    Vector2 _mouseDelta;
    bool _mouseHeld = false;
    bool _mouseDown = false;
    bool _mouseUp = false;
    std::bitset<KeyCount> _keysHeld;
    std::bitset<KeyCount> _keysDown;
    std::bitset<KeyCount> _keysUp;
    // The layer over the game.
    bool _coverWanted = false;
    bool _covered = false;
    std::vector<Touch> _layerTouches;
    bool _mouseOnLayer = false;   // the button went down under the layer and is still held
    bool _mouseSwallowed = false; // the button was held when the layer came up: nobody sees it until it lifts
};

} // namespace engine
