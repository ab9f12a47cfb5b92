/*
 * Builds the pieces that several templates share: an animated body, single coloured shapes and a
 * floating bar. The functions add components to a given object or create a child under a parent,
 * and hand back references or pointers to what they made. The creating functions do their set-up
 * in the callback given to CreateObject and rely on it having run by the time the call returns.
 */
#include "game/scenes/TemplateParts.h"

#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/visual/Figure.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/UiLayout.h"

namespace game::parts {

AnimatedFigure AddAnimatedFigure(engine::GameObject& object, const engine::FigureStyle& style,
                                 const std::shared_ptr<const engine::AnimatorController>& controller)
{
    auto& animator = object.AddComponent<engine::Animator>();
    animator.SetRuntimeAnimatorController(controller);
    auto& figure = object.AddComponent<engine::Figure>(style);
    figure.SetAnimator(&animator);
    return {animator, figure};
}

namespace {
constexpr float BarUnitsPerWorldUnit = 100.0f; // canvas units per world unit on a bar
}

// Placement goes on the renderer and not on the object's transform, so children of the object are
// not moved or scaled with the shape.
engine::MeshRenderer& AddShape(engine::GameObject& object, const Shape& shape)
{
    auto& mesh = object.AddComponent<engine::MeshRenderer>();
    mesh.shape = shape.shape;
    mesh.offset = shape.offset;
    mesh.scale = shape.scale;
    mesh.color = shape.color;
    mesh.rotation = engine::Quaternion::Euler(shape.euler);
    return mesh;
}

engine::GameObject& CreateShape(engine::Transform& parent, std::string name, const Shape& shape)
{
    return parent.gameObject().world().CreateObject(std::move(name), &parent,
                                                    [&shape](engine::GameObject& object) { AddShape(object, shape); });
}

WorldBar CreateWorldBar(engine::Transform& parent, float heightAbove, float width, float height, engine::Color fill)
{
    WorldBar bar;
    engine::World& world = parent.gameObject().world();
    engine::GameObject& root = world.CreateObject("HealthBar", &parent, [&](engine::GameObject& object) {
        object.transform().localPosition = {0, heightAbove, 0};
        object.transform().localRotation = engine::Quaternion::Euler(layout::CameraPitch(), 0, 0);
        auto& canvas = object.AddComponent<engine::Canvas>();
        canvas.renderMode = engine::CanvasRenderMode::WorldSpace;
        // A bar 0.62 wide becomes 62 canvas units, and the factor of 1/100 on the next line brings
        // it back to 0.62 in the world.
        canvas.worldSize = {width * BarUnitsPerWorldUnit, height * BarUnitsPerWorldUnit};
        canvas.worldUnitsPerCanvasUnit = 1.0f / BarUnitsPerWorldUnit;
        object.AddComponent<engine::RectTransform>();
        // Half the height gives round ends: 0.11 makes 11 units and a radius of 5.5, or 3.5 for
        // the fill. The height has to exceed 0.04 for the fill's radius to stay positive.
        const float round = height * BarUnitsPerWorldUnit * 0.5f;
        engine::Image& back = ui::CreatePanel(object.transform(), "Background", ui::Place::Fill(),
                                              {0.08f, 0.09f, 0.12f, 0.85f}, round);
        back.raycastTarget = false;
        engine::Image& inner = ui::CreatePanel(object.transform(), "Fill", ui::Place::Fill(2), fill, round - 2);
        inner.raycastTarget = false;
        inner.fillMethod = engine::FillMethod::Horizontal;
        bar.fill = &inner;
    });
    bar.root = &root;
    return bar;
}

} // namespace game::parts
