#pragma once
// Pieces that several templates share: primitive shapes on a child object and a world-space health
// bar that leans towards the gameplay camera.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/visual/MeshRenderer.h"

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

struct WorldBar {
    engine::GameObject* root = nullptr; // the bar's canvas object
    engine::Image* fill = nullptr;      // filled 0..1 from the left
};

// A world-space bar `width` x `height` world units whose centre floats `height above` the parent's
// origin, tilted to face the gameplay camera.
WorldBar CreateWorldBar(engine::Transform& parent, float heightAbove, float width, float height, engine::Color fill);

} // namespace game::parts
