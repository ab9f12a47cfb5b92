/*
 * Holds the state rules behind the pressable widgets. Each setter funnels into an Apply method
 * that stores the new value, updates the linked visuals and only then raises the event, so
 * handlers read the final state. Slider input takes a longer path: a canvas point becomes a
 * fraction of the slider's rect, then a value in the range, then a constrained value.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

// ---- Selectable ----

bool Selectable::IsInteractable() const
{
    if (!interactable || !IsActiveAndEnabled()) return false;
    // The walk starts at this object and goes to the root without stopping at a canvas; one
    // enabled group with interactable off is enough to block the widget.
    for (const Transform* t = &transform(); t; t = t->Parent())
        for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
            if (group->IsActiveAndEnabled() && !group->interactable) return false;
    return true;
}

Color Selectable::CurrentTint() const
{
    if (!IsInteractable()) return disabledColor;
    return _pressed ? pressedColor : normalColor;
}

// ---- Button ----

bool Button::Press()
{
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) { Apply(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Apply(on, false); }

void Toggle::Apply(bool on, bool notify)
{
    const bool changed = on != _isOn;
    _isOn = on;
    // Done even when the value is unchanged, so setting the same state again brings a mismatched
    // mark back in line.
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(on);
    if (changed && notify) onValueChanged.Invoke(on);
}

// ---- Slider ----

void Slider::SetMinValue(float min)
{
    _min = min;
    Apply(_value, true);
}

void Slider::SetMaxValue(float max)
{
    _max = max;
    Apply(_value, true);
}

void Slider::SetWholeNumbers(bool whole)
{
    _wholeNumbers = whole;
    Apply(_value, true);
}

void Slider::SetValue(float value) { Apply(value, true); }

void Slider::SetValueWithoutNotify(float value) { Apply(value, false); }

float Slider::Constrain(float value) const
{
    const float lo = std::min(_min, _max);
    const float hi = std::max(_min, _max);
    // NaN would pass through the clamp's comparisons, so it becomes the low end first.
    if (std::isnan(value)) value = lo;
    value = Clamp(value, lo, hi);
    // nearbyint rounds halves to the even neighbour, as the settings labels do.
    if (_wholeNumbers) value = Clamp(std::nearbyint(value), std::ceil(lo), std::floor(hi));
    return value;
}

void Slider::Apply(float value, bool notify)
{
    const float constrained = Constrain(value);
    const bool changed = constrained != _value;
    _value = constrained;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(_value);
}

float Slider::NormalizedValue() const
{
    const float range = _max - _min;
    if (std::fabs(range) < 1e-6f) return 0;
    // A reversed range works too: min 10, max 0 and value 2.5 give -7.5 / -10 = 0.75.
    return Clamp01((_value - _min) / range);
}

void Slider::SetNormalizedValue(float normalized) { SetValue(Lerp(_min, _max, Clamp01(normalized))); }

void Slider::UpdateVisuals()
{
    const float n = NormalizedValue();
    const bool across = direction == SliderDirection::LeftToRight;
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin = {0, 0};
        // At n = 0.25 a left-to-right fill spans the first quarter of its parent's width and the
        // full height.
        fill->anchorMax = across ? Vector2{n, 1} : Vector2{1, n};
    }
    if (RectTransform* handle = handleRect.Get()) {
        if (across)
            handle->anchorMin.x = handle->anchorMax.x = n;
        else
            handle->anchorMin.y = handle->anchorMax.y = n;
    }
}

void Slider::SetFromPoint(Vector2 canvasPoint)
{
    const RectTransform* own = gameObject().GetComponent<RectTransform>();
    if (!own) return;
    const Rect r = own->GetRect();
    const bool across = direction == SliderDirection::LeftToRight;
    const float length = across ? r.width : r.height;
    if (length <= 0) return;
    SetNormalizedValue(across ? (canvasPoint.x - r.x) / length : (canvasPoint.y - r.y) / length);
}

} // namespace engine
