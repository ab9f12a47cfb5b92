#pragma once
// Widgets the player presses: buttons, toggles and sliders. The UiSystem delivers touches to them
// (press on touch down, click when the touch ends over the same widget); each also has a direct
// path for code and tests.

#include "engine/core/GameObject.h"
#include "engine/ui/Event.h"

namespace engine {

class Graphic;
class RectTransform;

// What every pressable widget shares: the interactable switch and the pressed state.
class Selectable : public Component {
public:
    bool interactable = true;

    // Colours the first graphic on this object is multiplied by, per state.
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable, active and enabled, and no CanvasGroup above says otherwise.
    bool IsInteractable() const;
    // A touch that went down on this widget is held over it (for drawing).
    bool IsPressed() const { return _pressed; }
    // The tint for the current state.
    Color CurrentTint() const;

    // ---- called by the UiSystem ----
    void SetPressedState(bool pressed) { _pressed = pressed; }
    // A touch went down on the widget at `canvasPoint` (canvas units); the widget is interactable.
    virtual void HandlePointerDown(Vector2 /*canvasPoint*/) {}
    // The held touch moved to `canvasPoint`.
    virtual void HandlePointerDrag(Vector2 /*canvasPoint*/) {}
    // The touch ended over the widget it went down on; the widget is interactable.
    virtual void HandlePointerClick() {}

protected:
    void OnDisable() override { _pressed = false; }

private:
    bool _pressed = false;
};

class Button : public Selectable {
public:
    Event<> onClick;

    // Clicks as a tap would: invokes onClick when interactable; returns whether it did.
    // For tests of code that listens to buttons; the real path is a touch through Input.
    bool Press();

    void HandlePointerClick() override { onClick.Invoke(); }
};

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic; // the check mark: enabled exactly while the toggle is on

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);              // notifies when the value changes
    void SetIsOnWithoutNotify(bool on); // never notifies

    void HandlePointerClick() override { SetIsOn(!_isOn); }

private:
    void Apply(bool on, bool notify);
    bool _isOn = true;
};

enum class SliderDirection { LeftToRight, BottomToTop };

// A value in [min, max] set by dragging across the slider's own rect.
class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;   // its anchorMax follows the value (for drawing)
    Ref<RectTransform> handleRect; // its anchors follow the value (for drawing)

    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    bool WholeNumbers() const { return _wholeNumbers; }
    // Changing the range or the rounding re-applies the value, notifying when it changes.
    void SetMinValue(float min);
    void SetMaxValue(float max);
    void SetWholeNumbers(bool whole);

    float Value() const { return _value; }
    // Clamped to the range and, with whole numbers, rounded to the nearest (halves to even).
    void SetValue(float value);               // notifies when the value changes
    void SetValueWithoutNotify(float value);  // never notifies
    float NormalizedValue() const;            // 0..1 across the range; 0 for an empty range
    void SetNormalizedValue(float normalized);

    void HandlePointerDown(Vector2 canvasPoint) override { SetFromPoint(canvasPoint); }
    void HandlePointerDrag(Vector2 canvasPoint) override { SetFromPoint(canvasPoint); }

private:
    float Constrain(float value) const;
    void Apply(float value, bool notify);
    void UpdateVisuals();
    void SetFromPoint(Vector2 canvasPoint);

    float _min = 0;
    float _max = 1;
    bool _wholeNumbers = false;
    float _value = 0;
};

} // namespace engine
