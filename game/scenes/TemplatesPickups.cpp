#include "game/scenes/TemplatesPickups.h"

#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::Color;
using engine::MeshShape;

void BuildPickup(engine::GameObject& root, const PickupLook& look)
{
    engine::World& world = root.world();
    root.layer = look.gate ? layers::Gate : layers::Pickup;
    if (look.gate) {
        // Two posts and a lintel around a see-through pane.
        const float w = look.size.x, h = look.size.y;
        const Color post{0.92f, 0.94f, 0.98f, 1};
        parts::CreateShape(root.transform(), "PostLeft", {MeshShape::Box, {-w * 0.5f, h * 0.5f, 0}, {0.12f, h, 0.2f}, post, {}});
        parts::CreateShape(root.transform(), "PostRight", {MeshShape::Box, {w * 0.5f, h * 0.5f, 0}, {0.12f, h, 0.2f}, post, {}});
        parts::CreateShape(root.transform(), "Lintel", {MeshShape::Box, {0, h, 0}, {w + 0.12f, 0.12f, 0.2f}, post, {}});
        parts::AddShape(root, {MeshShape::Box, {0, h * 0.5f, 0}, look.size, look.color, {}});
    } else {
        parts::AddShape(root, {look.shape, {0, look.size.y * 0.5f, 0}, look.size, look.color, {}});
    }
    auto& trigger = root.AddComponent<engine::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = look.size;
    trigger.center = {0, look.size.y * 0.5f, 0};
    world.CreateObject("Label", &root.transform(), [&look](engine::GameObject& labelObject) {
        auto& label = labelObject.AddComponent<engine::WorldLabel>();
        label.text = look.label;
        label.worldHeight = 0.5f;
        label.offset = {0, look.size.y + 0.5f, 0};
    });
}

// A fixed spread of props along both sides of the lanes: the same picture every time.
void BuildScenery(engine::GameObject& root, const SceneryLook& look)
{
    const float sideX = layout::SquadMaxX + 2.5f;
    int index = 0;
    for (float z = layout::FieldStartZ; z <= layout::FieldEndZ + 10; z += 4.0f, ++index) {
        for (int side = -1; side <= 1; side += 2) {
            const float wobble = std::sin(static_cast<float>(index * 7 + side * 3)) * 0.9f;
            const float x = static_cast<float>(side) * (sideX + 1.2f + wobble);
            const std::string name = "Prop" + std::to_string(index) + (side < 0 ? "L" : "R");
            engine::GameObject& prop = root.world().CreateObject(name, &root.transform(), [&](engine::GameObject& p) {
                p.transform().localPosition = {x, 0, z + wobble};
            });
            const bool rock = (index + (side > 0 ? 1 : 0)) % (look.leafy ? 4 : 2) == 0;
            if (rock) {
                const float s = 0.7f + 0.3f * std::fabs(wobble);
                parts::AddShape(prop, {MeshShape::Sphere, {0, 0.25f * s, 0}, {1.3f * s, 0.8f * s, 1.1f * s}, look.rock, {}});
                continue;
            }
            parts::AddShape(prop, {MeshShape::Cylinder, {0, 0.7f, 0}, {0.28f, 1.4f, 0.28f}, look.trunk, {}});
            if (look.leafy)
                parts::CreateShape(prop.transform(), "Crown",
                                   {MeshShape::Sphere, {0, 1.9f, 0}, {1.6f, 1.5f, 1.6f}, look.foliage, {}});
            else
                parts::CreateShape(prop.transform(), "Branch",
                                   {MeshShape::Cylinder, {0.25f, 1.5f, 0}, {0.12f, 0.8f, 0.12f}, look.trunk, {0, 0, -40}});
        }
    }
    if (!look.leafy) return;
    for (int side = -1; side <= 1; side += 2)
        parts::CreateShape(root.transform(), side < 0 ? "HedgeL" : "HedgeR",
                           {MeshShape::Box, {static_cast<float>(side) * (layout::SquadMaxX + 1.2f), 0.3f, 16},
                            {0.6f, 0.6f, 46}, look.foliage, {}});
}

} // namespace

void RegisterPickups(const std::vector<PickupLook>& looks)
{
    for (const PickupLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildPickup(root, look); });
}

void RegisterSceneries(const std::vector<SceneryLook>& looks)
{
    for (const SceneryLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildScenery(root, look); });
}

} // namespace game::templates
