// Frame cost of a busy gameplay scene: 5,000 projectiles, 300 eight-part figures and a full UI,
// offscreen at half the reference resolution (540 x 960): first as hand-made draw lists, then as a
// World of components through the scene renderer (BM_SceneFrame), as the game draws.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/visual/CameraComponent.h"
#include "engine/visual/Figure.h"
#include "engine/visual/MeshRenderer.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/WorldLabel.h"

namespace {

using namespace engine;

// Twenty-five shots to a row gives 200 rows, and at 0.25 apart they fill exactly the 50 units at
// which BuildWorld and MoveProjectiles wrap z. With another count the flow would show a gap or
// rows on top of each other at the wrap.
constexpr int Projectiles = 5000;
constexpr int Figures = 300;

// The context is declared first, so it is destroyed last, after the two renderers built on it.
// Keep that order when adding members.
struct Scene {
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Renderer3D> world;
    std::unique_ptr<Renderer2D> ui;
    RenderCamera camera;
    DirectionalLight light;
    RenderEnvironment environment;
    std::vector<DrawItem> items;
};

// An offscreen context of half the reference resolution, or nullptr with the benchmark skipped.
std::unique_ptr<GraphicsContext> OpenContext(benchmark::State& state, int msaaSamples)
{
    GraphicsOptions options;
    options.offscreen = true;
    // Half of 1080 x 1920. OpenScene's aspect ratio and OpenWorldScene's screen size repeat these
    // numbers, so change them together.
    options.width = 540;
    options.height = 960;
    options.msaaSamples = msaaSamples;
    auto created = GraphicsContext::Create(options);
    if (!created) {
        // A skipped benchmark still runs on to its next statement, so callers must test for
        // nullptr and return before they touch the scene.
        state.SkipWithError(("no OpenGL ES 3 context: " + created.Error()).c_str());
        return nullptr;
    }
    return std::move(created).Value();
}

// The context moves into the scene before the renderers are made, so they are built on the object
// the scene owns. A failed context has already marked the benchmark as skipped and comes back as
// nullptr.
std::unique_ptr<Scene> OpenScene(benchmark::State& state, int msaaSamples)
{
    auto context = OpenContext(state, msaaSamples);
    if (!context) return nullptr;
    auto scene = std::make_unique<Scene>();
    scene->context = std::move(context);
    scene->world = std::make_unique<Renderer3D>(*scene->context);
    scene->ui = std::make_unique<Renderer2D>(*scene->context);
    scene->camera = RenderCamera::Perspective({0, 11, -10}, Quaternion::Euler(38, 0, 0), 55.0f, 540.0f / 960.0f, 0.1f, 200.0f);
    scene->environment.fogStart = 40;
    scene->environment.fogEnd = 110;
    // Room for 5,000 projectiles, eight parts for each of 300 figures and a few spare, 7,408 in
    // all. BuildWorld fills 7,403 of them, the last three being the lanes, so its list does not
    // reallocate while it is being timed.
    scene->items.reserve(Projectiles + Figures * 8 + 8);
    return scene;
}

// Rebuilt every frame, as the game collects its draw list every frame.
void BuildWorld(Scene& scene, int frame)
{
    auto& items = scene.items;
    items.clear();
    // Motion follows the frame number and not a clock, so a given frame is the same scene on a
    // slow machine and a fast one.
    const float t = static_cast<float>(frame) * 0.016f;
    for (int i = 0; i < Projectiles; ++i) {
        const float lane = static_cast<float>(i % 25) * 0.3f - 3.6f;
        // The integer division picks the row and the remainder picks the place across it. Shots
        // fly at 20 units a second, 0.32 a frame: the last row starts at 49.75, reaches 50.07 on
        // frame 1 and wraps to 0.07.
        const float z = std::fmod(static_cast<float>(i / 25) * 0.25f + t * 20.0f, 50.0f);
        const bool capsule = (i % 3) == 0;
        items.push_back({capsule ? PrimitiveMesh::Capsule : PrimitiveMesh::Sphere,
                         Matrix4::TRS({lane, 1.0f, z}, Quaternion::Euler(90, 0, 0), Vector3::One() * 0.12f),
                         {1.0f, 0.85f, 0.2f, 1.0f}, 0.0f});
    }
    for (int f = 0; f < Figures; ++f) {
        // Fifteen figures abreast, from x -3.9 to 3.8, in twenty rows from z 8 to 34.6. Figure 16,
        // for example, stands second in the second row, at x -3.35 and z 9.4.
        const Vector3 base{static_cast<float>(f % 15) * 0.55f - 3.9f, 0, 8.0f + static_cast<float>(f / 15) * 1.4f};
        const Quaternion facing = Quaternion::Euler(0, 180, 0);
        // Limbs swing up to 25 degrees either way. Adding the figure's index shifts each one's
        // phase by a radian, so the crowd does not move in step and the matrices differ from
        // figure to figure.
        const float swing = std::sin(t * 6.0f + static_cast<float>(f)) * 25.0f;
        const Color skin{0.55f, 0.8f, 0.45f, 1}, cloth{0.35f, 0.3f, 0.5f, 1};
        // Nine of the 300 figures (0, 37, up to 296) carry a flash, so the per-item flash value
        // varies within the list.
        const float flash = (f % 37) == 0 ? 0.6f : 0.0f;
        // Offsets and rotations are given in the figure's own space, then turned by its facing and
        // moved to its base. With the half turn, an offset of {0.25, 1, 0.2} lands at the base
        // plus {-0.25, 1, -0.2}.
        auto part = [&](PrimitiveMesh mesh, Vector3 offset, Quaternion rotation, Vector3 scale, Color color) {
            items.push_back({mesh, Matrix4::TRS(base + facing * offset, facing * rotation, scale), color, flash});
        };
        // The calls below add eight parts, the number OpenScene reserves for each figure; adding a
        // part means raising it there too.
        part(PrimitiveMesh::Capsule, {0, 0.95f, 0}, {}, {0.32f, 0.28f, 0.32f}, cloth);
        part(PrimitiveMesh::Sphere, {0, 1.6f, 0}, {}, Vector3::One() * 0.3f, skin);
        // An arm swings together with the leg on the other side: the arm at -0.22 and the leg at
        // 0.09 take the positive angle, the other two the negative one.
        part(PrimitiveMesh::Capsule, {-0.22f, 1.0f, 0}, Quaternion::Euler(swing, 0, 0), {0.1f, 0.2f, 0.1f}, skin);
        part(PrimitiveMesh::Capsule, {0.22f, 1.0f, 0}, Quaternion::Euler(-swing, 0, 0), {0.1f, 0.2f, 0.1f}, skin);
        part(PrimitiveMesh::Capsule, {-0.09f, 0.35f, 0}, Quaternion::Euler(-swing, 0, 0), {0.12f, 0.2f, 0.12f}, cloth);
        part(PrimitiveMesh::Capsule, {0.09f, 0.35f, 0}, Quaternion::Euler(swing, 0, 0), {0.12f, 0.2f, 0.12f}, cloth);
        part(PrimitiveMesh::Box, {0.25f, 1.0f, 0.2f}, {}, {0.06f, 0.06f, 0.35f}, {0.2f, 0.2f, 0.22f, 1});
        part(PrimitiveMesh::Cone, {0, 1.85f, 0}, {}, {0.25f, 0.2f, 0.25f}, {0.8f, 0.2f, 0.2f, 1});
    }
    for (int lane = -1; lane <= 1; ++lane)
        items.push_back({PrimitiveMesh::Box,
                         Matrix4::TRS({static_cast<float>(lane) * 2.7f, 0.01f, 40}, {}, {2.5f, 0.02f, 100}),
                         {0.86f, 0.82f, 0.74f, 1}, 0.0f});
}

// Appending instead of `literal + string` sidesteps a false -Wrestrict of GCC 12 at -O3.
std::string Numbered(const char* prefix, int n)
{
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

// About sixty rects and thirty texts: top bar, progress, coin counter, squad cards, buttons, labels.
void DrawUi(Renderer2D& ui, int frame)
{
    // Positions are in the 1080 x 1920 reference space with y growing downwards, not in pixels of
    // the 540 x 960 target. Later calls draw over earlier ones, so each panel comes before what
    // lies on it.
    const Color panel{0, 0, 0, 0.35f}, white = Color::White(), accent{1.0f, 0.55f, 0.1f, 1};
    ui.DrawRect({30, 30, 1020, 150}, {panel, 36});
    ui.DrawText({70, 30, 500, 150}, "Level 12", {64, white, TextAlign::Left, TextVerticalAlign::Middle, true});
    ui.DrawRect({640, 75, 360, 60}, {{0.15f, 0.15f, 0.15f, 1}, 30});
    // Drawn on the same rect as the dark track before it. The sine is mapped from -1 .. 1 to 0 ..
    // 1, so the bar starts half full and changes on every frame.
    ui.DrawRect({640, 75, 360, 60}, {{0.3f, 0.9f, 0.3f, 1}, 30, RectFill::Horizontal, 0.5f + 0.5f * std::sin(static_cast<float>(frame) * 0.05f)});
    // The number goes up once in 30 frames: frames 0 to 29 show 1200, frame 30 shows 1201. It is
    // the only string here that changes, so the other texts can be reused from frame to frame.
    ui.DrawText({30, 200, 400, 80}, Numbered("Coins ", 1200 + frame / 30), {48, white, TextAlign::Left});
    for (int i = 0; i < 6; ++i) {
        const float y = 320.0f + static_cast<float>(i) * 150.0f;
        ui.DrawRect({830, y, 220, 130}, {panel, 24});
        ui.DrawRect({845, y + 15, 100, 100}, {{0.2f, 0.5f, 0.95f, 1}, 50});
        ui.DrawRect({845, y + 15, 100, 100}, {{1, 1, 1, 0.5f}, 50, RectFill::Radial, static_cast<float>(i) / 6.0f});
        ui.DrawText({950, y, 100, 130}, Numbered("x", i + 1), {44, white, TextAlign::Center, TextVerticalAlign::Middle, true});
    }
    // The clip covers the hero strip alone and has to be popped before the buttons, which lie
    // below it and would otherwise be cut away.
    ui.PushClip({40, 1250, 1000, 300});
    for (int i = 0; i < 12; ++i) {
        // The strip slides left one unit a frame and jumps back after 170, the distance between
        // cards. At frame 0 cards 0 to 5 lie inside the clip, and card 6 starts at 1060, beyond
        // its right edge at 1040. About half the cards are therefore submitted only to be clipped.
        const float x = 40.0f + static_cast<float>(i) * 170.0f - static_cast<float>(frame % 170);
        ui.DrawRect({x, 1270, 150, 150}, {{0.95f, 0.95f, 0.95f, 1}, 20});
        ui.DrawRect({x + 10, 1280, 130, 90}, {{0.4f, 0.6f, 0.9f, 1}, 14});
        ui.DrawText({x, 1380, 150, 40}, Numbered("Hero ", i + 1), {30, {0.1f, 0.1f, 0.1f, 1}});
        ui.DrawRect({x + 110, 1275, 30, 30}, {{1, 0.8f, 0.2f, 1}, 15});
    }
    ui.PopClip();
    for (int i = 0; i < 3; ++i) {
        const float x = 60.0f + static_cast<float>(i) * 330.0f;
        ui.DrawRect({x, 1600, 300, 120}, {accent, 40});
        ui.DrawRect({x, 1700, 300, 20}, {{0, 0, 0, 0.2f}, 10});
        ui.DrawText({x, 1600, 300, 120}, i == 0 ? "Retry" : i == 1 ? "Home" : "Skip",
                    {56, white, TextAlign::Center, TextVerticalAlign::Middle, true});
    }
    ui.DrawRect({90, 1760, 900, 130}, {{0.2f, 0.75f, 0.3f, 1}, 60});
    ui.DrawText({90, 1760, 900, 130}, "FIGHT!", {90, white, TextAlign::Center, TextVerticalAlign::Middle, true});
    ui.DrawText({60, 1480, 960, 100}, "Drag to move your squad and shoot the gates",
                {40, white, TextAlign::Center, TextVerticalAlign::Middle, false, true});
}

// Times the whole frame on the hand-made path, including the rebuilding of the item list and the
// UI calls. The argument is the MSAA sample count.
void BM_RenderFrame(benchmark::State& state)
{
    auto scene = OpenScene(state, static_cast<int>(state.range(0)));
    if (!scene) return;
    int frame = 0;
    RenderStats world, ui;
    for (auto _ : state) {
        BuildWorld(*scene, frame);
        scene->context->BeginFrame(scene->environment.fogColor);
        world = scene->world->Draw(scene->camera, scene->light, scene->environment, scene->items);
        scene->ui->Begin();
        DrawUi(*scene->ui, frame);
        ui = scene->ui->End();
        scene->context->EndFrame();
        scene->context->Finish();
        ++frame;
    }
    // The stats are overwritten on each pass, so these are the last frame's counts and not
    // averages. The frame rate below does cover the whole run, as the library divides the frame
    // total by the elapsed time.
    state.counters["drawCalls"] = world.drawCalls + ui.drawCalls;
    state.counters["drawCalls3D"] = world.drawCalls;
    state.counters["drawCallsUi"] = ui.drawCalls;
    state.counters["instances"] = world.instances;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
    state.SetLabel(scene->context->RendererName());
}
// Real time makes the library judge the run, and the fps rate, by the wall clock. CPU time would
// leave out any time the thread spends waiting for the GPU.
BENCHMARK(BM_RenderFrame)->ArgName("msaa")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The world alone: what instancing saves shows here.
void BM_RenderWorld(benchmark::State& state)
{
    auto scene = OpenScene(state, 1);
    if (!scene) return;
    int frame = 0;
    RenderStats world;
    for (auto _ : state) {
        // The list is rebuilt inside the timed loop, so the figure holds the cost of filling it as
        // well as of drawing it.
        BuildWorld(*scene, frame++);
        scene->context->BeginFrame(scene->environment.fogColor);
        world = scene->world->Draw(scene->camera, scene->light, scene->environment, scene->items);
        scene->context->EndFrame();
        scene->context->Finish();
    }
    state.counters["drawCalls"] = world.drawCalls;
    state.counters["instances"] = world.instances;
}
BENCHMARK(BM_RenderWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UI alone, text textures warm in the cache.
void BM_RenderUi(benchmark::State& state)
{
    auto scene = OpenScene(state, 1);
    if (!scene) return;
    int frame = 0;
    RenderStats ui;
    // No 3D pass runs here, but the frame is still begun and ended, so that fixed cost is part of
    // the figure.
    for (auto _ : state) {
        scene->context->BeginFrame(scene->environment.fogColor);
        scene->ui->Begin();
        DrawUi(*scene->ui, frame++);
        ui = scene->ui->End();
        scene->context->EndFrame();
        scene->context->Finish();
    }
    state.counters["drawCalls"] = ui.drawCalls;
    state.counters["quads"] = ui.instances;
}
BENCHMARK(BM_RenderUi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// Ten thousand boxes in one instanced call: the floor of what many items cost.
void BM_TenThousandBoxes(benchmark::State& state)
{
    auto scene = OpenScene(state, 1);
    if (!scene) return;
    scene->items.clear();
    // The grid is filled once, before timing, so the loop measures drawing without list building.
    // Its 10,000 items outgrow the room OpenScene reserved, and the reallocation also falls
    // outside the loop.
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i)
            scene->items.push_back({PrimitiveMesh::Box,
                                    Matrix4::TRS({static_cast<float>(i) * 0.2f - 10, 0.2f, static_cast<float>(j) * 0.4f},
                                                 {}, Vector3::One() * 0.12f),
                                    {0.9f, 0.4f, 0.2f, 1}, 0.0f});
    // Leaves the boxes as the only thing in the picture, so the ground adds nothing to the time or
    // the counts.
    scene->environment.drawGround = false;
    RenderStats world;
    for (auto _ : state) {
        scene->context->BeginFrame(scene->environment.fogColor);
        world = scene->world->Draw(scene->camera, scene->light, scene->environment, scene->items);
        scene->context->EndFrame();
        scene->context->Finish();
    }
    state.counters["drawCalls"] = world.drawCalls;
    state.counters["instances"] = world.instances;
}
BENCHMARK(BM_TenThousandBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// ---- the same load through the real scene renderer ----

namespace {

// A gameplay scene as objects and components: the World collects and poses it every frame.
struct WorldScene {
    // Members are destroyed from the last to the first: the renderer goes before the world, and
    // the context outlives both. The two pointer lists own nothing and point into objects of the
    // world, so those objects must stay alive while the lists are used.
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<World> world;
    std::unique_ptr<SceneRenderer> renderer;
    std::vector<Transform*> projectiles;
    std::vector<MeshRenderer*> effects;
};

// The size goes into the renderer's own scale and leaves the transform's alone. The returned
// reference lets callers set what is not a parameter, such as rotation or glow.
MeshRenderer& AddShape(World& world, MeshShape shape, Vector3 position, Vector3 scale, Color color)
{
    GameObject& o = world.CreateObject("shape");
    o.transform().localPosition = position;
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.shape = shape;
    r.scale = scale;
    r.color = color;
    return r;
}

// Both anchors get the same point, so the rect keeps the given size instead of stretching with its
// parent. The position is an offset from that point with y growing upwards, so places below a top
// anchor are negative.
RectTransform& AddRect(World& world, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size)
{
    GameObject& o = world.CreateObject("ui", &parent);
    RectTransform& r = o.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

// The Image goes on the same object as the RectTransform that AddRect makes, so the rect that is
// laid out is the one that is drawn. Children attached to the image's transform are placed
// relative to it.
Image& AddImage(World& world, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size, Color color, float radius)
{
    Image& image = AddRect(world, parent, anchor, position, size).gameObject().AddComponent<Image>();
    image.color = color;
    image.cornerRadius = radius;
    return image;
}

Text& AddText(World& world, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size, std::string text, float fontSize)
{
    Text& t = AddRect(world, parent, anchor, position, size).gameObject().AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.bold = true;
    return t;
}

// The HUD of a level: top bar, progress, coins, squad cards, a clipped strip of heroes, buttons.
void BuildHud(World& world)
{
    // Lays out nearly the same picture as DrawUi, but once and before timing. Nothing changes
    // these components afterwards, so the frames that follow measure a HUD at rest, while DrawUi
    // moves its bar and strip.
    GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    Transform& root = canvas.transform();
    const Vector2 top{0.5f, 1}, bottom{0.5f, 0};
    // This matches DrawUi's top bar: the rect at {30, 30} of 1020 x 150 has its centre at {540,
    // 105}, which is 105 below the top centre.
    AddImage(world, root, top, {0, -105}, {1020, 150}, {0, 0, 0, 0.35f}, 36);
    AddText(world, root, top, {-250, -105}, {400, 150}, "Level 12", 64);
    AddImage(world, root, top, {280, -105}, {360, 60}, {0.15f, 0.15f, 0.15f, 1}, 30);
    Image& progress = AddImage(world, root, top, {280, -105}, {360, 60}, {0.3f, 0.9f, 0.3f, 1}, 30);
    progress.fillMethod = FillMethod::Horizontal;
    progress.SetFillAmount(0.6f);
    AddText(world, root, top, {-340, -240}, {400, 80}, "Coins 1250", 48);
    for (int i = 0; i < 6; ++i) {
        const float y = -380.0f - static_cast<float>(i) * 150.0f;
        AddImage(world, root, {1, 1}, {-140, y}, {220, 130}, {0, 0, 0, 0.35f}, 24);
        AddImage(world, root, {1, 1}, {-175, y}, {100, 100}, {0.2f, 0.5f, 0.95f, 1}, 50);
        // Lies over the icon of the same size added just before it. The fill goes in sixths from 0
        // for the first card to 5/6 for the last, so the radial fill is drawn at several angles.
        Image& cooldown = AddImage(world, root, {1, 1}, {-175, y}, {100, 100}, {1, 1, 1, 0.5f}, 50);
        cooldown.fillMethod = FillMethod::Radial360;
        cooldown.SetFillAmount(static_cast<float>(i) / 6.0f);
        AddText(world, root, {1, 1}, {-80, y}, {100, 130}, "x" + std::to_string(i + 1), 44);
    }
    RectTransform& strip = AddRect(world, root, bottom, {0, 520}, {1000, 300});
    // The mask clips the strip's children, so the cards must be parented to the strip and not to
    // the canvas root. The strip is 1,000 wide: card 5 ends at 495, inside its half width of 500,
    // while card 6 begins at 515. Six of the twelve cards are thus laid out but hidden.
    strip.gameObject().AddComponent<RectMask>();
    for (int i = 0; i < 12; ++i) {
        const float x = -430.0f + static_cast<float>(i) * 170.0f;
        AddImage(world, strip.transform(), {0.5f, 0.5f}, {x, 0}, {150, 150}, {0.95f, 0.95f, 0.95f, 1}, 20);
        AddImage(world, strip.transform(), {0.5f, 0.5f}, {x, 20}, {130, 90}, {0.4f, 0.6f, 0.9f, 1}, 14);
        AddText(world, strip.transform(), {0.5f, 0.5f}, {x, -50}, {150, 40}, "Hero " + std::to_string(i + 1), 30);
    }
    for (int i = 0; i < 3; ++i) {
        const float x = -330.0f + static_cast<float>(i) * 330.0f;
        Image& face = AddImage(world, root, bottom, {x, 260}, {300, 120}, {1.0f, 0.55f, 0.1f, 1}, 40);
        face.gameObject().AddComponent<Button>();
        // The label is a child of the button's face and centred on it, so it moves along with the
        // face.
        AddText(world, face.transform(), {0.5f, 0.5f}, {0, 0}, {300, 120}, i == 0 ? "Retry" : i == 1 ? "Home" : "Skip", 56);
    }
    Image& fight = AddImage(world, root, bottom, {0, 100}, {900, 130}, {0.2f, 0.75f, 0.3f, 1}, 60);
    fight.gameObject().AddComponent<Button>();
    AddText(world, fight.transform(), {0.5f, 0.5f}, {0, 0}, {900, 130}, "FIGHT!", 90);
}

// The shapes of a busy fight's muzzle bursts and impacts: see-through, glowing, growing and fading.
// At the squad's limits (24 projectiles and 8 muzzle bursts a frame) some 450 effects are up at
// once, about 4000 of their shapes drawing.
void AddEffectShapes(WorldScene& scene, int count)
{
    for (int i = 0; i < count; ++i) {
        const MeshShape shape = i % 3 == 0 ? MeshShape::Sphere : i % 3 == 1 ? MeshShape::Box : MeshShape::Cone;
        // Shapes stand thirty abreast from z 8, in rows 0.15 apart, so 4,000 of them reach to
        // about z 28 and overlap heavily. The scale and alpha given here are only starting values,
        // as PulseEffects sets both before the first draw.
        MeshRenderer& part = AddShape(*scene.world, shape,
                                      {static_cast<float>(i % 30) * 0.27f - 4.0f, 1.0f + static_cast<float>(i % 7) * 0.1f,
                                       8.0f + static_cast<float>(i / 30) * 0.15f},
                                      Vector3::One() * 0.3f, {1.0f, 0.7f, 0.2f, 0.8f});
        part.glow = 1.0f;
        scene.effects.push_back(&part);
    }
}

void PulseEffects(WorldScene& scene, int frame)
{
    for (std::size_t i = 0; i < scene.effects.size(); ++i) {
        // A pulse lasts 20 frames, and each shape is one frame ahead of the one before it, so all
        // stages are on screen together. Halfway, at t 0.5, the scale is 0.45 and the alpha 0.45;
        // at the last step, 0.95, the alpha is still 0.045, so no shape fades out completely.
        const float t = std::fmod(static_cast<float>(frame + static_cast<int>(i)) * 0.05f, 1.0f);
        scene.effects[i]->scale = Vector3::One() * (0.2f + 0.5f * t);
        scene.effects[i]->color.a = 0.9f * (1.0f - t);
    }
}

std::unique_ptr<WorldScene> OpenWorldScene(benchmark::State& state, int msaaSamples)
{
    auto context = OpenContext(state, msaaSamples);
    if (!context) return nullptr;
    auto scene = std::make_unique<WorldScene>();
    scene->context = std::move(context);
    scene->world = std::make_unique<World>();
    scene->renderer = std::make_unique<SceneRenderer>(*scene->context);
    World& world = *scene->world;
    // The UI is laid out for this size, so it must equal the size of the context that OpenContext
    // makes.
    world.System<Input>().SetScreenSize({540, 960});

    GameObject& eye = world.CreateObject("Camera");
    // The same place and tilt as the camera in OpenScene, so both paths look at the field from one
    // viewpoint.
    eye.transform().localPosition = {0, 11, -10};
    eye.transform().localRotation = Quaternion::Euler(38, 0, 0);
    eye.AddComponent<CameraComponent>();
    world.CreateObject("Environment").AddComponent<SceneEnvironment>();

    for (int lane = -1; lane <= 1; ++lane)
        AddShape(world, MeshShape::Box, {static_cast<float>(lane) * 2.7f, 0.01f, 40}, {2.5f, 0.02f, 100},
                 {0.86f, 0.82f, 0.74f, 1});
    // Projectiles are created at the origin and get their places from MoveProjectiles, which has
    // to run before the first step. Their rotation is set once here, since that function writes
    // only the position.
    for (int i = 0; i < Projectiles; ++i) {
        MeshRenderer& bullet = AddShape(world, (i % 3) == 0 ? MeshShape::Capsule : MeshShape::Sphere, {}, Vector3::One() * 0.12f,
                                        {1.0f, 0.85f, 0.2f, 1});
        bullet.transform().localRotation = Quaternion::Euler(90, 0, 0);
        scene->projectiles.push_back(&bullet.transform());
    }
    // One controller is built and given to every enemy's Animator, so 150 animators share a single
    // definition.
    auto run = AnimatorController::Builder("Runner").State("Run", {"run", 0.7f, true}).Build();
    for (int f = 0; f < Figures; ++f) {
        // Even figures are enemies turned towards the camera and odd ones are soldiers facing
        // away. Only the enemies get an Animator, so half the crowd costs animator work and the
        // other half does not.
        const bool enemy = f % 2 == 0;
        GameObject& o = world.CreateObject(enemy ? "enemy" : "soldier");
        o.transform().localPosition = {static_cast<float>(f % 15) * 0.55f - 3.9f, 0, 8.0f + static_cast<float>(f / 15) * 1.4f};
        o.transform().localRotation = Quaternion::Euler(0, enemy ? 180.0f : 0.0f, 0);
        if (enemy) o.AddComponent<Animator>().SetRuntimeAnimatorController(run);
        Figure& figure = o.AddComponent<Figure>(enemy ? FigureStyle::Undead() : FigureStyle::Soldier());
        // The same nine figures and the same strength as the flash in BuildWorld.
        if (f % 37 == 0) figure.SetFloat(Renderer::FlickerId, 0.6f);
        // Twelve figures carry a label, with texts from +1 to +12.
        if (f % 25 == 0) {
            WorldLabel& label = o.AddComponent<WorldLabel>();
            label.text = "+" + std::to_string(f / 25 + 1);
        }
    }
    BuildHud(world);
    return scene;
}

// Uses BuildWorld's formula for lane and depth, so both paths show the same stream of shots at a
// given frame number. Change the two together or their figures stop being comparable.
void MoveProjectiles(WorldScene& scene, int frame)
{
    const float t = static_cast<float>(frame) * 0.016f;
    for (std::size_t i = 0; i < scene.projectiles.size(); ++i) {
        const float lane = static_cast<float>(i % 25) * 0.3f - 3.6f;
        const float z = std::fmod(static_cast<float>(i / 25) * 0.25f + t * 20.0f, 50.0f);
        scene.projectiles[i]->localPosition = {lane, 1.0f, z};
    }
}

// A whole frame of the game's kind: the World steps (animators, figures, UI layout), then the
// scene renderer collects every renderer, poses every figure and draws the scene and the HUD.
void BM_SceneFrame(benchmark::State& state)
{
    auto scene = OpenWorldScene(state, static_cast<int>(state.range(0)));
    if (!scene) return;
    int frame = 0;
    SceneRenderStats stats;
    for (auto _ : state) {
        // Positions are written before the step and the draw, so both work on this frame's places.
        // The writes are part of the timed frame, as the 5,000 transforms change every time.
        MoveProjectiles(*scene, frame++);
        scene->world->Step(1.0 / 60.0);
        stats = scene->renderer->Draw(*scene->world);
        scene->context->Finish();
    }
    state.counters["drawCalls"] = stats.DrawCalls();
    state.counters["drawCalls3D"] = stats.world.drawCalls;
    state.counters["drawCallsUi"] = stats.ui.drawCalls;
    state.counters["shapes"] = stats.shapes;
    state.counters["figures"] = stats.figures;
    state.counters["uiItems"] = stats.uiItems;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrame)->ArgName("msaa")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with the effects of a busy fight on top, to weigh what they add.
void BM_SceneFrameWithEffects(benchmark::State& state)
{
    auto scene = OpenWorldScene(state, 1);
    if (!scene) return;
    // The shapes are created before the loop, so only their upkeep and drawing are timed, not
    // their creation.
    AddEffectShapes(*scene, static_cast<int>(state.range(0)));
    int frame = 0;
    SceneRenderStats stats;
    for (auto _ : state) {
        MoveProjectiles(*scene, frame);
        // The frame number is advanced in this second call, so the projectiles and the effects
        // both use the same one.
        PulseEffects(*scene, frame++);
        scene->world->Step(1.0 / 60.0);
        stats = scene->renderer->Draw(*scene->world);
        scene->context->Finish();
    }
    state.counters["shapes"] = stats.shapes;
    state.counters["drawCalls3D"] = stats.world.drawCalls;
}
// With 0 the effect list is empty and the run is the plain scene without multisampling. It is the
// baseline to subtract from the run with 4,000 shapes.
BENCHMARK(BM_SceneFrameWithEffects)->ArgName("effectShapes")->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
