/*
 * Covers what a renderer stores and how it is drawn, then the lists the VisualSystem keeps for
 * drawing. The first part sets float properties, shapes and timed motions on MeshRenderers and
 * reads them straight back. The second part switches objects and components on and off and checks
 * which renderers, labels, environment and main camera are in use. Such switches show at once; a
 * destroyed object alone has to wait for a step.
 */
#include "support/WorldFixture.h"

#include "engine/visual/CameraComponent.h"
#include "engine/visual/Figure.h"
#include "engine/visual/MeshRenderer.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/VisualSystem.h"
#include "engine/visual/WorldLabel.h"

#include <algorithm>

using namespace engine;

namespace {

using MeshRendererTest = testing_support::WorldFixture;

TEST_F(MeshRendererTest, KeepsFloatPropertiesPerRenderer)
{
    MeshRenderer& a = world->CreateObject("a").AddComponent<MeshRenderer>();
    MeshRenderer& b = world->CreateObject("b").AddComponent<MeshRenderer>();
    // HasFloat tells a property that was not set from one set to 0, since GetFloat gives 0 for
    // both.
    EXPECT_FALSE(a.HasFloat(Renderer::FlickerId));
    EXPECT_FLOAT_EQ(a.GetFloat("_Flicker"), 0.0f);
    a.SetFloat("_Flicker", 1.0f);
    a.SetFloat("_Glow", 0.25f);
    a.SetFloat(Renderer::FlickerId, 0.5f);   // the same property by id
    EXPECT_FLOAT_EQ(a.GetFloat(Renderer::FlickerId), 0.5f);
    EXPECT_FLOAT_EQ(a.GetFloat("_Glow"), 0.25f);
    EXPECT_TRUE(a.HasFloat(ShaderPropertyId("_Glow")));
    EXPECT_FALSE(b.HasFloat(Renderer::FlickerId)) << "another renderer has its own store";
}

TEST_F(MeshRendererTest, FlickerIsClampedForDrawing)
{
    MeshRenderer& r = world->CreateObject("r").AddComponent<MeshRenderer>();
    // Values outside 0 to 1 are cut off for drawing, so 3 draws as 1 and -2 as 0, while the store
    // keeps the number as it was given.
    const struct {
        float value, drawn;
    } cases[] = {{0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {-2.0f, 0.0f}};
    for (const auto& c : cases) {
        r.SetFloat(Renderer::FlickerId, c.value);
        EXPECT_FLOAT_EQ(r.Flicker(), c.drawn) << c.value;
        EXPECT_FLOAT_EQ(r.GetFloat(Renderer::FlickerId), c.value) << "the stored value is kept as set";
    }
}

TEST_F(MeshRendererTest, PropertyBlocksCopyOutAndBack)
{
    MeshRenderer& r = world->CreateObject("r").AddComponent<MeshRenderer>();
    r.SetFloat("_Glow", 2.0f);
    MaterialPropertyBlock block;
    block.SetFloat("_Old", 9.0f);
    r.GetPropertyBlock(block);   // replaces what the block held
    EXPECT_FALSE(block.HasFloat(ShaderPropertyId("_Old")));
    EXPECT_FLOAT_EQ(block.GetFloat(ShaderPropertyId("_Glow")), 2.0f);
    block.SetFloat(Renderer::FlickerId, 1.0f);
    EXPECT_FLOAT_EQ(r.Flicker(), 0.0f) << "the block is a copy";
    // Changes to the block reach the renderer just when it is handed back. The glow is still there
    // afterwards because the block had copied it out before.
    r.SetPropertyBlock(block);
    EXPECT_FLOAT_EQ(r.Flicker(), 1.0f);
    EXPECT_FLOAT_EQ(r.GetFloat("_Glow"), 2.0f);
    // An empty block handed back removes the properties, so setting a block replaces the store and
    // does not merge into it.
    block.Clear();
    r.SetPropertyBlock(block);
    EXPECT_FALSE(r.HasFloat(Renderer::FlickerId));
}

TEST_F(MeshRendererTest, PropertyIdsAreStableAndDistinct)
{
    // The check runs while compiling, so the id must stay a constant expression worked out from
    // the name. The names are case sensitive, as the next check shows.
    static_assert(ShaderPropertyId("_Flicker") == Renderer::FlickerId);
    EXPECT_NE(ShaderPropertyId("_Flicker"), ShaderPropertyId("_flicker"));
    EXPECT_NE(ShaderPropertyId("a"), ShaderPropertyId("b"));
}

TEST_F(MeshRendererTest, ShapeNamesRoundTrip)
{
    for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Cone,
                        MeshShape::Plane}) {
        // A shape added to the enum needs adding to this list too, as the loop covers just the
        // shapes written here.
        EXPECT_EQ(MeshShapeFromName(MeshShapeName(s)), s);
    }
    // Names must match exactly: a word that is no shape gives nothing, and so does "Box" with a
    // capital.
    EXPECT_FALSE(MeshShapeFromName("cube"));
    EXPECT_FALSE(MeshShapeFromName("Box"));
}

TEST_F(MeshRendererTest, ShapeMatrixPlacesTheShapeInsideItsObject)
{
    MeshRenderer& r = world->CreateObject("r").AddComponent<MeshRenderer>();
    r.offset = {0, 0.5f, 0};
    r.scale = {2, 1, 2};
    // The corner of a unit shape goes to x 0.5 * 2 = 1, y 0.5 * 1 + 0.5 = 1 and z 0.5 * 2 = 1.
    const Vector3 corner = r.ShapeMatrix().MultiplyPoint({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(Distance(corner, {1, 1, 1}), 0, 1e-5f);
}

// A motion from t = 10 for 0.5 s: offset (0,0,0) -> (0,2,0), scale 1 -> 3, alpha 0.8 -> 0.
TEST_F(MeshRendererTest, AMotionPosesTheShapeOnlyWhileItRuns)
{
    MeshRenderer& r = world->CreateObject("r").AddComponent<MeshRenderer>();
    r.offset = {5, 5, 5};
    r.color = {0.2f, 0.4f, 0.6f, 1.0f};
    ShapePose still;
    ASSERT_TRUE(r.PoseAt(123.0, still)) << "without a motion it always draws as its fields say";
    EXPECT_FLOAT_EQ(still.offset.y, 5);
    EXPECT_FLOAT_EQ(still.color.a, 1);

    r.SetMotion({10.0, 0.5f, {}, {0, 2, 0}, Vector3::One(), Vector3::One() * 3, 0.8f, 0.0f});
    // Halfway, the easing has reached 1 - 0.5 * 0.5 = 0.75, so the offset is 2 * 0.75 = 1.5 and
    // the scale 1 + 2 * 0.75 = 2.5. The alpha fades evenly instead: 0.8 * 0.5 = 0.4. The start
    // belongs to the motion, but its end does not.
    const struct {
        double time;
        bool drawn;
        float offsetY, scale, alpha;
    } cases[] = {
        {9.99, false, 0, 0, 0},     // before its start
        {10.0, true, 0, 1, 0.8f},   // its start: the from-values
        {10.25, true, 1.5f, 2.5f, 0.4f}, // halfway: three quarters moved and grown (easing out), half faded
        {10.5, false, 0, 0, 0},     // done
        {11.0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Adds the time to the message of each check in this round, so a failure shows which row
        // it came from.
        SCOPED_TRACE(c.time);
        ShapePose pose;
        ASSERT_EQ(r.PoseAt(c.time, pose), c.drawn);
        // When nothing is drawn there is no pose to compare, and the zeros in those rows are mere
        // filler.
        if (!c.drawn) continue;
        EXPECT_FLOAT_EQ(pose.offset.y, c.offsetY);
        EXPECT_FLOAT_EQ(pose.scale.x, c.scale);
        EXPECT_FLOAT_EQ(pose.color.a, c.alpha);
        EXPECT_FLOAT_EQ(pose.color.g, 0.4f) << "the motion fades, it does not tint";
    }
    EXPECT_FLOAT_EQ(r.offset.y, 5) << "the fields are not written";

    // As the end does not belong to a motion, one of length 0 would not show at all by that rule.
    // It is drawn at exactly its start instead.
    r.SetMotion({10.0, 0.0f, {}, {}, Vector3::One(), Vector3::One(), 1.0f, 0.0f});
    ShapePose pose;
    EXPECT_TRUE(r.PoseAt(10.0, pose)) << "a motion of no length shows at its start alone";
    EXPECT_FALSE(r.PoseAt(10.001, pose));

    // At time 11 the motion would hide the shape. Once it is cleared, the shape draws from its
    // fields again, whatever the time.
    r.ClearMotion();
    EXPECT_TRUE(r.PoseAt(11.0, pose));
    EXPECT_FLOAT_EQ(pose.offset.y, 5);
}

using VisualSystemTest = testing_support::WorldFixture;

// Looks for the same object by its address, so a renderer with equal values does not count.
bool Listed(const VisualSystem& v, const Renderer* r)
{
    return std::find(v.Renderers().begin(), v.Renderers().end(), r) != v.Renderers().end();
}

TEST_F(VisualSystemTest, ListsRenderersWhileTheyAreActiveAndEnabled)
{
    GameObject& parent = world->CreateObject("parent");
    MeshRenderer& a = world->CreateObject("a", &parent.transform()).AddComponent<MeshRenderer>();
    Figure& b = world->CreateObject("b").AddComponent<Figure>();
    MeshRenderer& c = world->CreateObject("c").AddComponent<MeshRenderer>();
    VisualSystem& v = world->System<VisualSystem>();
    EXPECT_EQ(v.Renderers().size(), 3u);

    // The renderer is on a child and stays enabled itself, so this checks that switching off a
    // parent is enough to take it off the list.
    parent.SetActive(false);
    EXPECT_FALSE(Listed(v, &a));
    b.SetEnabled(false);
    EXPECT_FALSE(Listed(v, &b));
    EXPECT_TRUE(Listed(v, &c));
    parent.SetActive(true);
    b.SetEnabled(true);
    EXPECT_TRUE(Listed(v, &a) && Listed(v, &b) && Listed(v, &c));

    world->Destroy(c.gameObject());
    EXPECT_TRUE(Listed(v, &c)) << "destruction waits for the end of the frame";
    Step();
    // The step has destroyed c, so its address is of no more use and the length of the list is
    // checked instead.
    EXPECT_EQ(v.Renderers().size(), 2u);
    for (const Renderer* r : v.Renderers()) EXPECT_TRUE(r->IsActiveAndEnabled());
}

TEST_F(VisualSystemTest, TheMainCameraIsTheFirstEnabled)
{
    EXPECT_EQ(CameraComponent::Main(*world), nullptr);
    CameraComponent& first = world->CreateObject("first").AddComponent<CameraComponent>();
    CameraComponent& second = world->CreateObject("second").AddComponent<CameraComponent>();
    EXPECT_EQ(CameraComponent::Main(*world), &first);
    first.SetEnabled(false);
    EXPECT_EQ(CameraComponent::Main(*world), &second);
    first.SetEnabled(true);
    EXPECT_EQ(CameraComponent::Main(*world), &second) << "re-enabling goes to the back";
    // Switching off the camera's object counts the same as disabling the camera itself.
    second.gameObject().SetActive(false);
    EXPECT_EQ(CameraComponent::Main(*world), &first);
}

TEST_F(VisualSystemTest, ListsLabelsAndTheFirstEnvironment)
{
    WorldLabel& label = world->CreateObject("gate").AddComponent<WorldLabel>();
    SceneEnvironment& env = world->CreateObject("env").AddComponent<SceneEnvironment>();
    // Both environments have the same priority, so the one enabled first stays in use.
    world->CreateObject("env2").AddComponent<SceneEnvironment>();
    VisualSystem& v = world->System<VisualSystem>();
    ASSERT_EQ(v.Labels().size(), 1u);
    EXPECT_EQ(v.Labels()[0], &label);
    EXPECT_EQ(v.Environment(), &env);
    label.SetEnabled(false);
    EXPECT_TRUE(v.Labels().empty());
}

TEST_F(VisualSystemTest, HigherPriorityEnvironmentAppliesWhileEnabled)
{
    SceneEnvironment& base = world->CreateObject("base").AddComponent<SceneEnvironment>();
    SceneEnvironment& stage = world->CreateObject("stage").AddComponent<SceneEnvironment>();
    // The priority is set after the component was enabled, so the choice cannot rest on the order
    // of enabling or on the value it had then.
    stage.priority = 1;
    VisualSystem& v = world->System<VisualSystem>();
    EXPECT_EQ(v.Environment(), &stage) << "enabled later, yet it wins";
    stage.gameObject().SetActive(false);
    EXPECT_EQ(v.Environment(), &base);
}

TEST_F(VisualSystemTest, WorldLabelsFloatAboveTheirObject)
{
    GameObject& gate = world->CreateObject("gate");
    gate.transform().localPosition = {2, 0, 10};
    WorldLabel& label = gate.AddComponent<WorldLabel>();
    label.offset = {0, 1.5f, 0};
    // The anchor is the object's position plus the offset: height 0 + 1.5 gives 1.5, and the other
    // two axes stay as they are.
    EXPECT_EQ(label.AnchorPosition(), (Vector3{2, 1.5f, 10}));
}

TEST_F(VisualSystemTest, CameraProjectsToScreenPixelsFromTheBottomLeft)
{
    GameObject& o = world->CreateObject("cam");
    // The camera stands at z -10 and looks along +z, so the origin is straight ahead. It lands in
    // the middle of the screen, at 540 / 2 = 270 and 960 / 2 = 480.
    o.transform().localPosition = {0, 0, -10};
    CameraComponent& camera = o.AddComponent<CameraComponent>();
    const Vector2 screen{540, 960};
    const auto centre = camera.WorldToScreenPoint({0, 0, 0}, screen);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 270, 0.01f);
    EXPECT_NEAR(centre->y, 480, 0.01f);
    const auto upRight = camera.WorldToScreenPoint({1, 1, 0}, screen);
    ASSERT_TRUE(upRight);
    EXPECT_GT(upRight->x, 270);
    EXPECT_GT(upRight->y, 480) << "y grows upwards, as the Input's touches do";
    // The point at z -20 is ten units behind the camera, so no screen point comes back. Callers
    // must check the result before they use it.
    EXPECT_FALSE(camera.WorldToScreenPoint({0, 0, -20}, screen)) << "behind the camera";
}

} // namespace
