#pragma once
// Pieces that several templates share: primitive shapes on a child object and a world-space health
// bar that leans towards the gameplay camera.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/visual/FigurePose.h"
#include "engine/visual/MeshRenderer.h"

namespace engine {
class Animator;
class AnimatorController;
class Figure;
} // namespace engine

namespace game::parts {

// One primitive shape: what, where (local to the object it is drawn on), how big, which colour.
struct Shape {
    engine::MeshShape shape = engine::MeshShape::Box;
    engine::Vector3 offset;
    engine::Vector3 scale = engine::Vector3::One();
    engine::Color color = engine::Color::White();
    engine::Vector3 euler; // degrees
};

// Adds a MeshRenderer drawing `shape` to `object`.
engine::MeshRenderer& AddShape(engine::GameObject& object, const Shape& shape);
// A child object named `name` drawing `shape`.
engine::GameObject& CreateShape(engine::Transform& parent, std::string name, const Shape& shape);

struct AnimatedFigure {
    engine::Animator& animator;
    engine::Figure& figure;
};

// An Animator running `controller` and a Figure of `style` posed from it: a member's or an enemy's body.
AnimatedFigure AddAnimatedFigure(engine::GameObject& object, const engine::FigureStyle& style,
                                 const std::shared_ptr<const engine::AnimatorController>& controller);

struct WorldBar {
    engine::GameObject* root = nullptr; // the bar's canvas object
    engine::Image* fill = nullptr;      // filled 0..1 from the left
};

// A world-space bar `width` x `height` world units whose centre floats `height above` the parent's
// origin, tilted to face the gameplay camera.
WorldBar CreateWorldBar(engine::Transform& parent, float heightAbove, float width, float height, engine::Color fill);

} // namespace game::parts
