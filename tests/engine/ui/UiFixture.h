#pragma once
// A World with a screen-space canvas helper and taps through the real input path.

#include "support/WorldFixture.h"

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

#include <string>

namespace testing_support {

class UiFixture : public WorldFixture {
protected:
    engine::Input& input() { return world->System<engine::Input>(); }
    engine::UiSystem& ui() { return world->System<engine::UiSystem>(); }

    engine::Canvas& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0)
    {
        engine::GameObject& o = world->CreateObject(name);
        o.AddComponent<engine::RectTransform>();
        auto& canvas = o.AddComponent<engine::Canvas>();
        canvas.sortingOrder = sortingOrder;
        return canvas;
    }

    // A rect placed by its bottom-left corner in the parent's rect (point anchors and pivot at the
    // bottom-left), with an Image so touches hit it.
    engine::RectTransform& MakeRect(const std::string& name, engine::Transform& parent, engine::Rect placement,
                                    bool withImage = true)
    {
        engine::GameObject& o = world->CreateObject(name, &parent);
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.anchoredPosition = {placement.x, placement.y};
        rect.sizeDelta = {placement.width, placement.height};
        if (withImage) o.AddComponent<engine::Image>();
        return rect;
    }

    template <class W>
    W& MakeWidget(const std::string& name, engine::Transform& parent, engine::Rect placement)
    {
        return MakeRect(name, parent, placement).gameObject().template AddComponent<W>();
    }

    static engine::Vector2 CentreOf(const engine::Component& widget)
    {
        return widget.gameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center();
    }

    // Finger down at `from`, up at `to`, one frame each.
    void Tap(engine::Vector2 from, engine::Vector2 to, int finger = 1)
    {
        input().InjectTouch(finger, engine::TouchPhase::Began, from);
        Step();
        input().InjectTouch(finger, engine::TouchPhase::Ended, to);
        Step();
    }
    void Tap(engine::Vector2 at) { Tap(at, at); }

    // Finger down at `from`, moved to `to` over `steps` frames, then lifted there.
    void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 4, int finger = 1)
    {
        input().InjectTouch(finger, engine::TouchPhase::Began, from);
        Step();
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            input().InjectTouch(finger, engine::TouchPhase::Moved, from + (to - from) * t);
            Step();
        }
        input().InjectTouch(finger, engine::TouchPhase::Ended, to);
        Step();
    }
};

// Counts an event's invocations and keeps the last value.
template <class T>
struct Recorder {
    int count = 0;
    T last{};
    auto Listener()
    {
        return [this](T v) {
            ++count;
            last = v;
        };
    }
};

} // namespace testing_support
