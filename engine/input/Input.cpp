/*
 * Turns injected touch, mouse and key events into input state that holds for a frame. The Inject
 * calls only queue; the Input phase then clears what lasted one frame, takes over a wanted change
 * of cover, applies the queue in order of arrival and raises the finger notices last. Draining
 * stops at the first event whose source has already changed, and the rest stays queued for the
 * next frame. A press begun under cover goes to the layer's list and stays there until it ends;
 * other presses go to the game's list, and ignored ones are dropped up to their release.
 */
#include "engine/input/Input.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace engine {

Input::Input(World& /*world*/) {}

void Input::SetScreenSize(Vector2 pixels)
{
    // The pair is taken or refused as a whole: (1920, 0) changes neither side.
    if (pixels.x <= 0 || pixels.y <= 0) {
        Log::Warning("Input::SetScreenSize: the size must be positive; kept " + std::to_string(_screenSize.x) + " x " +
                     std::to_string(_screenSize.y));
        return;
    }
    _screenSize = pixels;
}

void Input::Step(FramePhase phase)
{
    if (phase != FramePhase::Input) return;
    // The reset has to come before the cover and the queue, since both record their changes in the
    // sets it clears.
    BeginFrame();
    ApplyCover();
    // Only the front is tested, so one waiting event also holds back those behind it and the order
    // across fingers, mouse and keys is kept. A down and an up of one finger injected together
    // thus show as Began in this frame and Ended in the next.
    while (!_queue.empty() && !MustWait(_queue.front())) {
        // Copied out because pop_front destroys the element that front() refers to.
        const Queued e = _queue.front();
        _queue.pop_front();
        Apply(e);
    }
    RaiseFingerNotices();
}

// Last frame's ends vanish, every other touch stands still until an event says otherwise.
void Input::BeginFrame()
{
    for (std::vector<Touch>* touches : {&_touches, &_layerTouches}) {
        std::erase_if(*touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
        for (Touch& t : *touches) {
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = {};
        }
    }
    _fingersChanged.clear();
    _mouseChanged = false;
    _keysChanged.reset();
    _mouseDown = _mouseUp = false;
    _mouseDelta = {};
    _keysDown.reset();
    _keysUp.reset();

    // Runs after the erase above, so the canceled touch stays listed for this one frame and is
    // dropped by the next reset.
    if (!_touchSimulation)
        for (Touch& t : _touches)
            if (t.simulated) {
                t.phase = TouchPhase::Canceled;
                _fingersChanged.push_back(t.fingerId);
            }
}

// The layer takes over: what the game held is canceled for it, and the rest of those presses is
// nobody's, so the layer never sees a press it did not see begin.
void Input::ApplyCover()
{
    if (_coverWanted == _covered) return;
    _covered = _coverWanted;
    // Lifting the cover moves nothing: presses in the layer's list stay there, as ApplyTouch and
    // ApplyMouse look for the layer's presses before the game's.
    if (!_covered) return;
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Canceled;
        _fingersChanged.push_back(t.fingerId);
        // The mouse's own touch ends with the button, which is swallowed below.
        if (!t.simulated) _ignoredFingers.push_back(t.fingerId);
    }
    if (_mouseHeld) {
        _mouseHeld = false;
        _mouseUp = true;
        _mouseChanged = true;
        // Stays set until a mouse event reports the button up; that event is swallowed too, so the
        // release is not counted a second time.
        _mouseSwallowed = true;
    }
}

bool Input::FingerChanged(int fingerId) const
{
    return std::find(_fingersChanged.begin(), _fingersChanged.end(), fingerId) != _fingersChanged.end();
}

bool Input::AnythingChanged() const { return !_fingersChanged.empty() || _mouseChanged || _keysChanged.any(); }

// An event waits for the next frame when its source already changed state in this one, so that
// every phase is seen for at least one frame.
bool Input::MustWait(const Queued& e) const
{
    switch (e.kind) {
    // Moves do not mark the finger as changed, so several can be applied in one frame, while an
    // event that follows a Began or an end waits.
    case EventKind::Touch: return FingerChanged(e.fingerId);
    // A simulated touch uses finger 0, so with simulation on a change of that finger holds the
    // mouse back as well.
    case EventKind::Mouse: return _mouseChanged || (_touchSimulation && FingerChanged(0)) || FingerChanged(LayerMouseFingerId);
    case EventKind::KeyDown:
    case EventKind::KeyUp: return _keysChanged.test(static_cast<std::size_t>(e.key));
    // Canceling touches every source at once, so it needs a frame in which none has changed yet;
    // otherwise it would overwrite a Began or a key press before it was seen.
    case EventKind::CancelAll: return AnythingChanged();
    }
    return false;
}

void Input::Apply(const Queued& e)
{
    switch (e.kind) {
    case EventKind::Touch: ApplyTouch(e.fingerId, e.phase, e.position, false); break;
    case EventKind::Mouse: ApplyMouse(e.position, e.buttonDown); break;
    case EventKind::KeyDown: ApplyKey(e.key, true); break;
    case EventKind::KeyUp: ApplyKey(e.key, false); break;
    case EventKind::CancelAll: CancelAll(); break;
    }
}

Touch* Input::Find(std::vector<Touch>& touches, int fingerId)
{
    auto it = std::find_if(touches.begin(), touches.end(), [fingerId](const Touch& t) { return t.fingerId == fingerId; });
    return it == touches.end() ? nullptr : &*it;
}

void Input::ApplyTouch(int fingerId, TouchPhase phase, Vector2 position, bool simulated)
{
    // The ignored list is asked first: the finger's events are dropped up to and including its
    // end, after which the same id can start a new press.
    const auto ignored = std::find(_ignoredFingers.begin(), _ignoredFingers.end(), fingerId);
    if (ignored != _ignoredFingers.end()) {
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) _ignoredFingers.erase(ignored);
        return;
    }
    if (Touch* layer = Find(_layerTouches, fingerId)) {
        UpdateTouch(*layer, phase, position);
        return;
    }
    Touch* touch = Find(fingerId);
    if (phase == TouchPhase::Began && !touch && _covered) {
        _layerTouches.push_back({fingerId, TouchPhase::Began, position, {}, position, simulated});
        _fingersChanged.push_back(fingerId);
        return;
    }
    if (phase == TouchPhase::Began) {
        if (touch) {
            Log::Warning("Input: finger " + std::to_string(fingerId) + " went down while already down; taken as a move");
            phase = TouchPhase::Moved;
        } else if (!_multiTouch && !_touches.empty()) {
            // With multi-touch off the extra finger is ignored until it lifts, so it does not turn
            // into a touch halfway through its press when the first one goes.
            _ignoredFingers.push_back(fingerId);
            return;
        } else {
            _touches.push_back({fingerId, TouchPhase::Began, position, {}, position, simulated});
            _fingersChanged.push_back(fingerId);
            return;
        }
    }
    if (!touch) {
        Log::Warning("Input: finger " + std::to_string(fingerId) + " is not down; its event is ignored");
        return;
    }
    UpdateTouch(*touch, phase, position);
}

// A touch already down: a Began again counts as a move.
void Input::UpdateTouch(Touch& touch, TouchPhase phase, Vector2 position)
{
    // Deltas add up over the frame: moves from x 10 to 13 and then to 17 give 7, not 4.
    touch.deltaPosition += position - touch.position;
    touch.position = position;
    switch (phase) {
    case TouchPhase::Began:
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        // A Began is not replaced by Moved, and a move to the same position leaves a resting touch
        // Stationary.
        if (touch.phase != TouchPhase::Began && touch.deltaPosition != Vector2{}) touch.phase = TouchPhase::Moved;
        break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
        touch.phase = phase;
        _fingersChanged.push_back(touch.fingerId);
        break;
    }
}

void Input::ApplyMouse(Vector2 position, bool buttonDown)
{
    // The first event has no earlier position to measure from, so it gives no delta. Position and
    // delta are kept up even while the button is swallowed or belongs to the layer.
    if (_mousePresent) _mouseDelta += position - _mousePosition;
    _mousePresent = true;
    _mousePosition = position;
    if (_mouseSwallowed) {
        _mouseSwallowed = buttonDown;
        return;
    }
    // A press that began on the layer is followed there until release, even once the cover is
    // gone; a new press goes there only while covered.
    if (_mouseOnLayer || (buttonDown && !_mouseHeld && _covered)) {
        ApplyLayerMouse(position, buttonDown);
        return;
    }

    // Finger 0 may also be a real finger. The mouse then leaves that touch alone and changes only
    // its own button state.
    const bool simulatedDown = Find(0) && Find(0)->simulated;
    if (buttonDown != _mouseHeld) {
        _mouseHeld = buttonDown;
        (buttonDown ? _mouseDown : _mouseUp) = true;
        _mouseChanged = true;
        if (!_touchSimulation) return;
        if (buttonDown && !Find(0))
            ApplyTouch(0, TouchPhase::Began, position, true);
        else if (!buttonDown && simulatedDown)
            ApplyTouch(0, TouchPhase::Ended, position, true);
    } else if (_mouseHeld && _touchSimulation && simulatedDown) {
        ApplyTouch(0, TouchPhase::Moved, position, true);
    }
}

void Input::ApplyLayerMouse(Vector2 position, bool buttonDown)
{
    Touch* touch = Find(_layerTouches, LayerMouseFingerId);
    // No change of button means a move, which matters only while the layer's touch exists.
    if (buttonDown == _mouseOnLayer) {
        if (touch) UpdateTouch(*touch, TouchPhase::Moved, position);
        return;
    }
    // This touch is made whether or not touch simulation is on, and the game's button flags stay
    // untouched.
    _mouseOnLayer = buttonDown;
    _mouseChanged = true;
    if (buttonDown) {
        _layerTouches.push_back({LayerMouseFingerId, TouchPhase::Began, position, {}, position, true});
        _fingersChanged.push_back(LayerMouseFingerId);
    } else if (touch) {
        UpdateTouch(*touch, TouchPhase::Ended, position);
    }
}

void Input::ApplyKey(Key key, bool down)
{
    const auto k = static_cast<std::size_t>(key);
    if (down == _keysHeld.test(k)) return; // no repeats, no stray ups
    _keysHeld.set(k, down);
    (down ? _keysDown : _keysUp).set(k);
    _keysChanged.set(k);
}

void Input::CancelAll()
{
    for (std::vector<Touch>* touches : {&_touches, &_layerTouches})
        for (Touch& t : *touches) {
            t.phase = TouchPhase::Canceled;
            _fingersChanged.push_back(t.fingerId);
        }
    // With these marks gone, a later Began of such a finger starts an ordinary touch.
    _ignoredFingers.clear();
    _mouseOnLayer = _mouseSwallowed = false;
    if (_mouseHeld) {
        _mouseHeld = false;
        _mouseUp = true;
        _mouseChanged = true;
    }
    // Every held key reports an up in this frame; both sets must be filled before the held set is
    // cleared.
    _keysUp |= _keysHeld;
    _keysChanged |= _keysHeld;
    _keysHeld.reset();
}

void Input::RaiseFingerNotices()
{
    // A copy: listeners may inject, and the list must not move under them.
    const std::vector<Touch> touches = _touches;
    // Only the game's touches raise notices, not the layer's. What a listener injects here waits
    // for the next Input step, as the queue has already been drained.
    for (const Touch& t : touches) {
        if (t.phase == TouchPhase::Began) OnFingerDown.Invoke(t);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) OnFingerUp.Invoke(t);
    }
}

// Switching off cancels a simulated touch at the next Input step, not here. Switching on while the
// button is held makes no touch until the next press.
void Input::SetTouchSimulation(bool on) { _touchSimulation = on; }

namespace {

const Touch& TouchAt(const std::vector<Touch>& touches, int index)
{
    assert(index >= 0 && static_cast<std::size_t>(index) < touches.size() && "Input: touch index out of range; check the count first");
    // Static because a reference to it is returned. Where asserts are compiled out, an index out
    // of range yields this canceled touch with finger id -1.
    static const Touch none{-1, TouchPhase::Canceled, {}, {}, {}, false};
    if (index < 0 || static_cast<std::size_t>(index) >= touches.size()) return none;
    return touches[static_cast<std::size_t>(index)];
}

} // namespace

// The reference points into the live list, which the next Input step changes; copy the touch to
// keep it longer.
const Touch& Input::GetTouch(int index) const { return TouchAt(_touches, index); }

const Touch& Input::GetLayerTouch(int index) const { return TouchAt(_layerTouches, index); }

std::optional<Touch> Input::FindTouch(int fingerId) const
{
    // A touch that ended or was canceled in this frame is still found, with that phase.
    for (const Touch& t : _touches)
        if (t.fingerId == fingerId) return t;
    return std::nullopt;
}

bool Input::GetKey(Key key) const { return key != Key::Count && _keysHeld.test(static_cast<std::size_t>(key)); }
bool Input::GetKeyDown(Key key) const { return key != Key::Count && _keysDown.test(static_cast<std::size_t>(key)); }
bool Input::GetKeyUp(Key key) const { return key != Key::Count && _keysUp.test(static_cast<std::size_t>(key)); }

void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 position)
{
    Queued e;
    e.kind = EventKind::Touch;
    e.fingerId = fingerId;
    e.phase = phase;
    e.position = position;
    _queue.push_back(e);
}

void Input::InjectMouse(Vector2 position, bool buttonDown)
{
    Queued e;
    e.kind = EventKind::Mouse;
    e.position = position;
    e.buttonDown = buttonDown;
    _queue.push_back(e);
}

void Input::InjectKeyDown(Key key) { QueueKey(EventKind::KeyDown, key); }

void Input::InjectKeyUp(Key key) { QueueKey(EventKind::KeyUp, key); }

void Input::QueueKey(EventKind kind, Key key)
{
    // Key::Count is turned away before it is queued, so MustWait and ApplyKey can index the key
    // sets without a check.
    if (key == Key::Count) return;
    Queued e;
    e.kind = kind;
    e.key = key;
    _queue.push_back(e);
}

void Input::InjectCancelAll()
{
    Queued e;
    e.kind = EventKind::CancelAll;
    _queue.push_back(e);
}

} // namespace engine
