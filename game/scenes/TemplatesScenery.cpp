/*
 * Registers a builder per look that dresses a stage when its template is instantiated. The build
 * first sets the environment from the look, then lays two verges, two depths of prop rows and a
 * backdrop, all as children of the template's root. Rows walk the field from start to end and pick
 * prop kinds from the look's lists, while a sine of the index and side supplies the small shifts
 * in place and size. Nothing here draws random numbers or keeps state between builds. Every part
 * goes through one helper, which creates the shape and sets its glow.
 */
#include "game/scenes/TemplatesScenery.h"

#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/visual/SceneEnvironment.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/TemplateParts.h"

namespace game::templates {

namespace {

using engine::Color;
using engine::MeshShape;
using engine::Vector3;

// Where the rows stand: the kerbs sit half a unit outside the lanes.
constexpr float TrackHalfWidth = layout::SquadMaxX + 0.3f;
constexpr float NearRowX = TrackHalfWidth + 1.0f;
constexpr float FarRowX = TrackHalfWidth + 4.2f;
// Rows begin and end 4 units beyond the field, which is one PropSpacing at each end.
constexpr float RowStartZ = layout::FieldStartZ - 4.0f;
constexpr float RowEndZ = layout::FieldEndZ + 4.0f;
constexpr float PropSpacing = 4.0f;
// Leaves room for the last props, which may be shifted up to 0.8 past RowEndZ: the front of the 2
// deep hedge lies at RowEndZ + 2.5 and that of the 1.6 deep wall at RowEndZ + 2.7.
constexpr float BackdropZ = RowEndZ + 3.5f;

// A fixed wobble in -1..1 so rows look placed by hand, yet the same every time.
float Wobble(int index, int side) { return std::sin(static_cast<float>(index * 7 + side * 3) * 1.3f); }

// Scales the colour channels and keeps alpha. Nothing is clamped, so a factor above 1 can push a
// bright channel past 1: 0.9 times 1.25 gives 1.125.
Color Shade(Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

// Adds one part to a prop, with `at` relative to the prop's own origin, so a part whose centre is
// at half its height stands on the ground.
void Shape(engine::Transform& prop, const char* name, MeshShape shape, Vector3 at, Vector3 size, Color color,
           Vector3 euler = {}, float glow = 0)
{
    engine::GameObject& part = parts::CreateShape(prop, name, {shape, at, size, color, euler});
    // Written only for a positive glow, so other parts keep the renderer's default.
    if (glow > 0) part.GetComponent<engine::MeshRenderer>()->glow = glow;
}

// ---- props: each stands on the ground at its object's origin, facing the track along +x or -x ----

void BuildProp(engine::Transform& prop, PropKind kind, const SceneryLook& look, float vary, int side)
{
    // `vary` lies in -1..1, so s runs from 0.82 to 1.18. Only dimensions multiplied by s follow
    // it; lamps, fences and flowers keep one size.
    const float s = 1.0f + 0.18f * vary;
    switch (kind) {
    case PropKind::Tree:
        // Height 1.6 s around a centre at 0.8 s keeps the foot at y = 0 for every s. The crown's
        // underside is at 1.35 s, below the trunk's top at 1.6 s, so no gap opens between them.
        Shape(prop, "Trunk", MeshShape::Cylinder, {0, 0.8f * s, 0}, {0.32f, 1.6f * s, 0.32f}, look.trunk);
        Shape(prop, "Crown", MeshShape::Sphere, {0, 2.2f * s, 0}, {1.9f * s, 1.7f * s, 1.9f * s}, look.foliage);
        Shape(prop, "CrownTop", MeshShape::Sphere, {0.25f, 2.9f * s, -0.1f}, {1.1f * s, 1.0f * s, 1.1f * s},
              Shade(look.foliage, 1.15f));
        break;
    case PropKind::Pine:
        Shape(prop, "Trunk", MeshShape::Cylinder, {0, 0.5f, 0}, {0.28f, 1.0f, 0.28f}, look.trunk);
        Shape(prop, "Lower", MeshShape::Cone, {0, 0.9f, 0}, {1.9f * s, 1.9f * s, 1.9f * s}, Shade(look.foliage, 0.8f));
        Shape(prop, "Upper", MeshShape::Cone, {0, 2.1f * s, 0}, {1.3f * s, 1.6f * s, 1.3f * s}, Shade(look.foliage, 0.9f));
        break;
    case PropKind::Bush:
        Shape(prop, "Bush", MeshShape::Sphere, {0, 0.4f, 0}, {1.3f * s, 0.9f * s, 1.1f * s}, look.foliage);
        Shape(prop, "BushSide", MeshShape::Sphere, {0.5f, 0.3f, 0.4f}, {0.8f, 0.6f, 0.8f}, Shade(look.foliage, 1.1f));
        break;
    case PropKind::Rock:
        // The wobble also turns the rock by up to 30 degrees either way, so that repeated rocks
        // show different sides.
        Shape(prop, "Rock", MeshShape::Sphere, {0, 0.3f * s, 0}, {1.4f * s, 0.8f * s, 1.1f * s}, look.rock, {0, 30 * vary, 8});
        Shape(prop, "Pebble", MeshShape::Sphere, {0.7f, 0.15f, -0.5f}, {0.5f, 0.35f, 0.45f}, Shade(look.rock, 0.9f));
        break;
    case PropKind::Fence: {
        // One section, as long as the spacing, so a row of them makes a running fence.
        const Color wood = Shade(look.trunk, 1.25f);
        for (float z : {-PropSpacing * 0.5f, 0.0f})
            Shape(prop, "Post", MeshShape::Box, {0, 0.45f, z}, {0.14f, 0.9f, 0.14f}, wood);
        for (float y : {0.35f, 0.7f})
            Shape(prop, "Rail", MeshShape::Box, {0, y, -PropSpacing * 0.25f}, {0.07f, 0.1f, PropSpacing * 0.5f}, wood);
        break;
    }
    case PropKind::Lamp: {
        const Color metal{0.22f, 0.22f, 0.26f, 1};
        // The left side has negative x, so its lamps reach along +x and those on the right along
        // -x; both arms hang towards the track.
        const float toTrack = side < 0 ? 1.0f : -1.0f;
        Shape(prop, "Post", MeshShape::Cylinder, {0, 1.3f, 0}, {0.12f, 2.6f, 0.12f}, metal);
        Shape(prop, "Arm", MeshShape::Box, {0.3f * toTrack, 2.55f, 0}, {0.6f, 0.08f, 0.08f}, metal);
        Shape(prop, "Light", MeshShape::Sphere, {0.6f * toTrack, 2.42f, 0}, {0.3f, 0.3f, 0.3f}, look.accent, {}, 1);
        // The halo is a wider, mostly transparent sphere around the same centre as the light. Move
        // both together, and with them the end of the arm at 0.6.
        Color halo = look.accent;
        halo.a = 0.22f;
        Shape(prop, "Halo", MeshShape::Sphere, {0.6f * toTrack, 2.42f, 0}, {0.9f, 0.9f, 0.9f}, halo, {}, 1);
        break;
    }
    case PropKind::Ruin: {
        // A broken wall of stacked blocks and a fallen column beside it.
        const float heights[] = {1.6f, 1.1f, 0.6f};
        for (int i = 0; i < 3; ++i)
            Shape(prop, "Block", MeshShape::Box, {0, heights[i] * 0.5f, static_cast<float>(i) * 0.8f - 0.8f},
                  {0.6f, heights[i] * s, 0.78f}, Shade(look.rock, 1.0f - 0.06f * static_cast<float>(i)));
        // Tipped 90 degrees to lie on the ground. The negated side puts it towards the track: side
        // -1 gives x = 0.8, side 1 gives -0.8.
        Shape(prop, "Column", MeshShape::Cylinder, {0.8f * -static_cast<float>(side), 0.25f, 0.4f}, {0.45f, 1.6f, 0.45f},
              Shade(look.rock, 1.1f), {90, 25 * vary, 0});
        break;
    }
    case PropKind::DeadTree:
        Shape(prop, "Trunk", MeshShape::Cylinder, {0, 1.1f * s, 0}, {0.3f, 2.2f * s, 0.3f}, look.trunk);
        Shape(prop, "Branch", MeshShape::Cylinder, {0.35f, 2.0f * s, 0}, {0.12f, 1.0f, 0.12f}, look.trunk, {0, 0, -45});
        Shape(prop, "Twig", MeshShape::Cylinder, {-0.3f, 1.6f * s, 0.1f}, {0.1f, 0.8f, 0.1f}, look.trunk, {0, 20, 40});
        break;
    case PropKind::Flowers:
        for (int i = 0; i < 5; ++i) {
            // Steps of 1.9 radians put the heads at 0, 1.9, 3.8 and 5.7; the fifth, at 7.6, passes
            // a full turn and lands at about 1.32, between the first two. `vary` turns the whole
            // ring.
            const float a = static_cast<float>(i) * 1.9f + vary;
            const Color petal = i % 2 == 0 ? look.accent : Color{0.95f, 0.45f, 0.6f, 1};
            Shape(prop, "Flower", MeshShape::Sphere, {std::cos(a) * 0.6f, 0.15f, std::sin(a) * 0.9f}, {0.22f, 0.18f, 0.22f},
                  petal, {}, 0.25f);
        }
        Shape(prop, "Leaves", MeshShape::Sphere, {0, 0.05f, 0}, {1.6f, 0.12f, 2.0f}, Shade(look.foliage, 1.2f));
        break;
    }
}

// Places one prop on each side at every step of z. `kinds` must hold at least one entry, since the
// index wraps by its size. `salt` shifts the wobble and goes into the object names, so two rows
// under one root need different salts: "Prop0_2L" is near, "Prop3_2L" far.
void BuildRow(engine::GameObject& root, const std::vector<PropKind>& kinds, const SceneryLook& look, float rowX,
              float jitter, int salt)
{
    int index = 0;
    for (float z = RowStartZ; z <= RowEndZ; z += PropSpacing, ++index) {
        for (int side = -1; side <= 1; side += 2) {
            // The two sides run through the list apart, so they do not mirror each other.
            const PropKind kind = kinds[static_cast<std::size_t>(index + (side > 0 ? salt : 0)) % kinds.size()];
            // For index 0 and salt 0 the left side gets sin(-3.9), about 0.69, and the right about
            // -0.69. With jitter 0.25 the left prop moves 0.17 outwards and 0.55 along +z, the
            // right one 0.17 inwards and 0.55 back.
            const float vary = Wobble(index + salt, side);
            // A fence takes no shift in x or z, so its sections stay in one straight line at even
            // steps.
            const bool fence = kind == PropKind::Fence;
            const float x = static_cast<float>(side) * (rowX + (fence ? 0 : jitter * vary));
            const std::string name = "Prop" + std::to_string(salt) + "_" + std::to_string(index) + (side < 0 ? "L" : "R");
            engine::GameObject& prop = root.world().CreateObject(name, &root.transform(), [&](engine::GameObject& p) {
                p.transform().localPosition = {x, 0, z + (fence ? 0 : vary * 0.8f)};
            });
            BuildProp(prop.transform(), kind, look, vary, side);
        }
    }
}

// Closes the view where the track ends, tall enough that shots flying on vanish behind it.
void BuildBackdrop(engine::GameObject& root, const SceneryLook& look)
{
    engine::Transform& t = root.transform();
    if (look.backdrop == BackdropKind::Hedge) {
        Shape(t, "Hedge", MeshShape::Box, {0, 1.3f, BackdropZ}, {90, 2.6f, 2.0f}, Shade(look.foliage, 0.75f));
        for (int bush = -12; bush <= 12; ++bush) {
            // Alternating shifts break the even step: neighbouring bushes stand 2.3 and 4.5 apart
            // in turn.
            const float x = static_cast<float>(bush) * 3.4f + (bush % 2 == 0 ? 0.6f : -0.5f);
            const float size = 1.8f + static_cast<float>((bush * 7 + 40) % 5) * 0.25f;
            Shape(t, "HedgeBush", MeshShape::Sphere, {x, 2.5f, BackdropZ + 0.2f}, {size * 1.5f, size, size},
                  Shade(look.foliage, 0.85f));
        }
        return;
    }
    // A ruined town wall: blocks of uneven height with gaps, lit windows here and there.
    for (int block = -14; block <= 14; ++block) {
        const float x = static_cast<float>(block) * 3.0f;
        // The added 70 keeps the remainder from going negative at block -14, where the sum is 0.
        // Heights run from 2.2 to 4.0 in steps of 0.6.
        const float height = 2.2f + static_cast<float>((block * 5 + 70) % 4) * 0.6f;
        Shape(t, "WallBlock", MeshShape::Box, {x, height * 0.5f, BackdropZ}, {2.9f, height, 1.6f},
              Shade(look.rock, 0.8f + 0.05f * static_cast<float>((block + 20) % 3)));
        // Picks every fourth block from -13 to 11. The window's centre lies 0.82 in front of the
        // wall's middle and the wall's face 0.8, so the pane stands out by 0.045 and is not buried
        // in the block.
        if ((block + 30) % 4 == 1)
            Shape(t, "Window", MeshShape::Box, {x, height * 0.6f, BackdropZ - 0.82f}, {0.5f, 0.6f, 0.05f}, look.accent, {}, 1);
    }
}

void BuildScenery(engine::GameObject& root, const SceneryLook& look)
{
    auto& environment = root.AddComponent<engine::SceneEnvironment>();
    environment.priority = 1; // over the scene's own while this stage is shown
    environment.settings.sky = look.sky;
    environment.settings.groundColor = look.ground;
    environment.settings.lightColor = look.light;
    environment.settings.ambient = look.ambient;
    environment.settings.fogStart = look.fogStart;
    environment.settings.fogEnd = look.fogEnd;

    // One extra spacing at each end carries the verge to RowEndZ + 4, past the front of the
    // backdrop, so no bare strip shows before it. The height of 0.003 keeps it off the plane at y
    // = 0.
    const float length = RowEndZ - RowStartZ + PropSpacing * 2;
    const float middle = (RowEndZ + RowStartZ) * 0.5f;
    for (int side = -1; side <= 1; side += 2)
        Shape(root.transform(), side < 0 ? "VergeL" : "VergeR", MeshShape::Plane,
              {static_cast<float>(side) * (TrackHalfWidth + 2.6f), 0.003f, middle}, {4.4f, 1, length}, look.verge);
    // The far row swings wider than the near one, which has to stay clear of the track.
    BuildRow(root, look.near, look, NearRowX, 0.25f, 0);
    BuildRow(root, look.far, look, FarRowX, 1.2f, 3);
    BuildBackdrop(root, look);
}

} // namespace

void RegisterSceneries(const std::vector<SceneryLook>& looks)
{
    // The look is captured by copy because the builder runs later, when the caller's vector may be
    // gone.
    for (const SceneryLook& look : looks)
        engine::TemplateLibrary::Register(look.key, [look](engine::GameObject& root) { BuildScenery(root, look); });
}

} // namespace game::templates
