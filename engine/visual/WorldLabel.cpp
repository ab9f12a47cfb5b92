/*
 * Joins the visual system's set while the label is enabled and leaves it when disabled; the anchor
 * follows the object's current position.
 */
#include "engine/visual/WorldLabel.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/VisualSystem.h"

namespace engine {

Vector3 WorldLabel::AnchorPosition() const { return transform().GetPosition() + offset; }

void WorldLabel::OnEnable() { world().System<VisualSystem>().Add(*this); }
void WorldLabel::OnDisable()
{
    // FindSystem can come back null, and then there is nothing to leave.
    if (auto* visuals = world().FindSystem<VisualSystem>()) visuals->Remove(*this);
}

} // namespace engine
