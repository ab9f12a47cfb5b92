#pragma once
// A finger pressing a game button, as the benches drive the real scenes.

#include <string_view>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace bench {

// A touch on the active button's centre, lifted in the same frame; the caller steps the frames that
// deliver it. False when there is no such button or it cannot be pressed.
inline bool PressButton(engine::World& world, std::string_view name)
{
    engine::GameObject* object = world.System<engine::UiSystem>().FindActiveObject(name);
    const auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    const auto* rect = object != nullptr ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (button == nullptr || rect == nullptr || !button->IsInteractable()) return false;
    const engine::Vector2 centre = rect->GetScreenRect().Center();
    auto& input = world.System<engine::Input>();
    input.InjectTouch(0, engine::TouchPhase::Began, centre);
    input.InjectTouch(0, engine::TouchPhase::Ended, centre);
    return true;
}

} // namespace bench
