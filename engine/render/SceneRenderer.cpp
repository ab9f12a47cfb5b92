/*
 * Draws one frame of a World: the 3D scene first, then one 2D pass with world canvases and labels,
 * and the screen UI on top. Draw chooses the eye, sky and light, CollectScene turns active
 * renderers into items for Renderer3D, DrawOverlays sorts what floats in the world by depth, and
 * DrawScreenItem places the rest. The helpers read _camera, _eye, the view axes and _uiItems,
 * which Draw sets earlier in the same call. SetClip keeps at most one clip pushed in the 2D pass.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/render/GraphicsContext.h"
#include "engine/visual/CameraComponent.h"
#include "engine/visual/Figure.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/VisualSystem.h"
#include "engine/visual/WorldLabel.h"

namespace engine {

// ToPrimitiveMesh is a plain cast, so the two enums must agree; a renumbered shape stops the build
// instead of being drawn as another one.
static_assert(static_cast<int>(MeshShape::Box) == static_cast<int>(PrimitiveMesh::Box));
static_assert(static_cast<int>(MeshShape::Sphere) == static_cast<int>(PrimitiveMesh::Sphere));
static_assert(static_cast<int>(MeshShape::Capsule) == static_cast<int>(PrimitiveMesh::Capsule));
static_assert(static_cast<int>(MeshShape::Cylinder) == static_cast<int>(PrimitiveMesh::Cylinder));
static_assert(static_cast<int>(MeshShape::Cone) == static_cast<int>(PrimitiveMesh::Cone));
static_assert(static_cast<int>(MeshShape::Plane) == static_cast<int>(PrimitiveMesh::Plane));

namespace {

// The eye of a scene without a camera: behind and above the origin, looking down the lanes.
constexpr Vector3 DefaultEye{0, 9, -9};
constexpr float DefaultPitch = 38.0f;
const Color DefaultSky{0.56f, 0.78f, 0.96f, 1.0f};

RectFill ToRectFill(FillMethod method)
{
    switch (method) {
    case FillMethod::Vertical: return RectFill::Vertical;
    case FillMethod::Radial360: return RectFill::Radial;
    // Also taken for FillMethod::None, where DrawUiItem sets the amount to 1 and the method no
    // longer matters.
    default: return RectFill::Horizontal;
    }
}

// Relies on TextAlignment counting left, centre, right within top, middle, bottom: value 5 has
// remainder 2 and quotient 1, so it is right and middle.
void ToTextAlign(TextAlignment a, TextStyle& style)
{
    const int i = static_cast<int>(a);
    style.align = i % 3 == 0 ? TextAlign::Left : i % 3 == 1 ? TextAlign::Center : TextAlign::Right;
    style.vertical = i / 3 == 0 ? TextVerticalAlign::Top : i / 3 == 1 ? TextVerticalAlign::Middle
                                                                     : TextVerticalAlign::Bottom;
}


} // namespace

PrimitiveMesh ToPrimitiveMesh(MeshShape shape) { return static_cast<PrimitiveMesh>(shape); }

void AppendFigureItems(const Figure& figure, const Matrix4& objectToWorld, std::vector<DrawItem>& out)
{
    FigurePose pose;
    figure.ComputePose(pose);
    const float flicker = figure.Flicker();
    for (std::size_t i = 0; i < pose.size(); ++i) {
        const FigurePartPose& part = pose[i];
        if (!part.visible) continue;
        // The shadow keeps its own colour while the rest of the figure flashes towards white.
        const bool shadow = i == static_cast<std::size_t>(FigurePart::Shadow);
        out.push_back({ToPrimitiveMesh(part.shape),
                       objectToWorld * Matrix4::TRS(part.position, part.rotation, part.scale), part.color,
                       shadow ? 0.0f : flicker});
    }
}

SceneRenderer::SceneRenderer(GraphicsContext& context, FontFiles fonts)
    : _context(context), _world(context), _ui(context, std::move(fonts))
{
}

SceneRenderer::~SceneRenderer() = default;

// Opens and closes the frame itself, so the caller must not have one open. The returned stats are
// overwritten by the next call.
const SceneRenderStats& SceneRenderer::Draw(World& world)
{
    _stats = {};
    const VisualSystem* visuals = world.FindSystem<VisualSystem>();
    const CameraComponent* camera = visuals ? visuals->MainCamera() : nullptr;
    const PixelSize size = _context.DrawableSize();
    const float aspect = static_cast<float>(std::max(size.width, 1)) / static_cast<float>(std::max(size.height, 1));
    Color sky = DefaultSky;
    if (camera) {
        const Transform& t = camera->transform();
        _camera = RenderCamera::Perspective(t.GetPosition(), t.GetRotation(), camera->fieldOfView, aspect,
                                            camera->nearClip, camera->farClip);
        sky = camera->clearColor;
    } else {
        if (!_warnedNoCamera) {
            Log::Info("SceneRenderer: the scene has no enabled CameraComponent; drawing it from a default eye");
            _warnedNoCamera = true;
        }
        _camera = RenderCamera::Perspective(DefaultEye, Quaternion::Euler(DefaultPitch, 0, 0), 60.0f, aspect, 0.1f, 300.0f);
    }
    _eye = _camera.Position();
    const Matrix4& view = _camera.view;
    // Rows of the view matrix are the camera's axes in world space.
    _viewRight = Vector3{view(0, 0), view(0, 1), view(0, 2)}.Normalized();
    _viewForward = Vector3{view(2, 0), view(2, 1), view(2, 2)}.Normalized();

    const EnvironmentSettings& env =
        visuals && visuals->Environment() ? visuals->Environment()->settings : SceneEnvironment::Defaults();
    // The environment's sky wins when its alpha is above 0, then the camera's clear colour, then
    // DefaultSky. Fog takes the same colour below, so distant surfaces vanish into the background.
    if (env.sky.a > 0) sky = env.sky;
    DirectionalLight light;
    light.direction = env.lightDirection;
    light.color = env.lightColor;
    light.intensity = env.lightIntensity;
    light.ambient = env.ambient;
    RenderEnvironment environment;
    environment.drawGround = env.drawGround;
    environment.ground = env.groundColor;
    environment.groundHeight = env.groundHeight;
    environment.fogColor = sky;
    environment.fogStart = env.fogStart;
    environment.fogEnd = env.fogEnd;

    CollectScene(world);
    _context.BeginFrame(sky);
    _stats.world = _world.Draw(_camera, light, environment, _items);

    _ui.Begin();
    _clipActive = false;
    _uiItems.clear();
    if (auto* ui = world.FindSystem<UiSystem>()) ui->CollectDrawItems(_uiItems);
    DrawOverlays(world);
    for (const UiDrawItem& item : _uiItems)
        if (!item.worldSpace) DrawScreenItem(item);
    SetClip(false, {});
    _stats.ui = _ui.End();
    _context.EndFrame();
    return _stats;
}

void SceneRenderer::CollectScene(World& world)
{
    _items.clear();
    const VisualSystem* visuals = world.FindSystem<VisualSystem>();
    if (!visuals) return;
    const double now = world.time().time;
    for (const Renderer* renderer : visuals->Renderers()) {
        if (!renderer->IsActiveAndEnabled()) continue;
        // Whatever is not a mesh is cast to Figure, so a new RendererKind needs a branch of its
        // own.
        if (renderer->Kind() == RendererKind::Mesh) {
            const auto& mesh = static_cast<const MeshRenderer&>(*renderer);
            ShapePose pose;
            if (!mesh.PoseAt(now, pose)) continue;
            const Matrix4 shapeToWorld =
                renderer->transform().LocalToWorld() * Matrix4::TRS(pose.offset, mesh.rotation, pose.scale);
            _items.push_back({ToPrimitiveMesh(mesh.shape), shapeToWorld, pose.color, mesh.Flicker(), mesh.glow});
            ++_stats.shapes;
        } else {
            const Matrix4 objectToWorld = renderer->transform().LocalToWorld();
            AppendFigureItems(static_cast<const Figure&>(*renderer), objectToWorld, _items);
            ++_stats.figures;
        }
    }
}

// ---- overlays in the world: health bars and labels ----

void SceneRenderer::DrawOverlays(World& world)
{
    _overlays.clear();
    // Consecutive items of one canvas form one overlay, so the canvas is sorted as a whole and its
    // items keep their order. Position and depth come from the first item. The items of a canvas
    // must be adjacent, or it splits into several overlays.
    for (std::size_t i = 0; i < _uiItems.size();) {
        const UiDrawItem& first = _uiItems[i];
        std::size_t end = i + 1;
        while (end < _uiItems.size() && _uiItems[end].canvas == first.canvas) ++end;
        if (first.worldSpace)
            _overlays.push_back({Dot(first.worldPosition - _eye, _viewForward), static_cast<int>(i),
                                 static_cast<int>(end - i)});
        i = end;
    }
    const VisualSystem* visuals = world.FindSystem<VisualSystem>();
    if (visuals) {
        // For a label, first is an index into Labels() and a count of 0 marks the kind; a canvas
        // run has a count of at least 1.
        const auto& labels = visuals->Labels();
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i]->IsActiveAndEnabled() && !labels[i]->text.empty())
                _overlays.push_back({Dot(labels[i]->AnchorPosition() - _eye, _viewForward), static_cast<int>(i), 0});
    }
    // Farthest first, so nearer overlays cover farther ones. At equal depth canvases come before
    // labels and the index settles the rest: std::sort is not stable, and without a full order
    // equal overlays could swap from frame to frame.
    std::sort(_overlays.begin(), _overlays.end(), [](const Overlay& a, const Overlay& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    for (const Overlay& o : _overlays) {
        if (o.depth <= 0) continue;   // behind the eye
        // Labels are added only when visuals exists, so the pointer is not null here.
        if (o.count > 0) DrawWorldCanvas(o);
        else DrawLabel(*visuals->Labels()[static_cast<std::size_t>(o.first)]);
    }
}

void SceneRenderer::DrawWorldCanvas(const Overlay& overlay)
{
    const UiDrawItem& first = _uiItems[static_cast<std::size_t>(overlay.first)];
    const CanvasSpace& canvas = _ui.Canvas();
    const auto centre = WorldToCanvas(first.worldPosition, _camera, canvas);
    // A point one canvas unit to the right at the same depth; its distance from the centre on
    // screen becomes the scale.
    const auto side = WorldToCanvas(first.worldPosition + _viewRight * first.worldUnitsPerCanvasUnit, _camera, canvas);
    if (!centre || !side) return;
    // Pass units per canvas unit at the canvas's depth: the bar faces the eye and shrinks with distance.
    const float k = std::fabs(side->x - centre->x);
    if (k <= 1e-5f) return;
    for (int i = 0; i < overlay.count; ++i) {
        const UiDrawItem& item = _uiItems[static_cast<std::size_t>(overlay.first + i)];
        // Item rects are relative to the canvas centre with y up, while the pass has y down, so
        // the top edge comes from y + height. With k = 2 and a centre y of 300, a rect at y 10 and
        // 20 high covers 240 to 280.
        const CanvasRect rect{centre->x + item.rect.x * k, centre->y - (item.rect.y + item.rect.height) * k,
                              item.rect.width * k, item.rect.height * k};
        SetClip(false, {});
        DrawUiItem(item, rect, k);
    }
}

void SceneRenderer::DrawLabel(const WorldLabel& label)
{
    const CanvasSpace& canvas = _ui.Canvas();
    const Vector3 anchor = label.AnchorPosition();
    const auto at = WorldToCanvas(anchor, _camera, canvas);
    if (!at) return;
    float size = label.fontSize;
    if (label.worldHeight > 0) {
        // The font size becomes the projected length of worldHeight, so the label shrinks with
        // distance; without a worldHeight, fontSize applies at any distance.
        const auto above = WorldToCanvas(anchor + Vector3::Up() * label.worldHeight, _camera, canvas);
        if (!above) return;
        size = (*above - *at).Length();
    }
    if (size < 4.0f) return;   // too far away to read
    SetClip(false, {});
    // The rect has no size, so the default centre and middle alignment put the text on the anchor;
    // wrapping stays off.
    const CanvasRect point{at->x, at->y, 0, 0};
    if (label.background.a > 0) {
        const Vector2 measured = _ui.MeasureText(label.text, size, label.bold);
        const float padX = size * 0.45f, padY = size * 0.12f;
        // For text measuring 100 by 24 at size 20 the padding is 9 and 2.4, so the plate is 118 by
        // 28.8; a radius of half its height gives round ends.
        const CanvasRect plate{at->x - measured.x * 0.5f - padX, at->y - measured.y * 0.5f - padY,
                               measured.x + 2 * padX, measured.y + 2 * padY};
        _ui.DrawRect(plate, {label.background, plate.height * 0.5f});
    }
    TextStyle style;
    style.size = size;
    style.bold = label.bold;
    if (label.shadow) {
        const float d = std::max(2.0f, size * 0.06f);
        // Scaled by the label's alpha so both fade together. The shadow is drawn first to lie
        // under the text.
        style.color = {0.05f, 0.07f, 0.12f, 0.55f * label.color.a};
        _ui.DrawText({point.x + d, point.y + d, 0, 0}, label.text, style);
    }
    style.color = label.color;
    _ui.DrawText(point, label.text, style);
    ++_stats.labels;
}

// ---- screen-space UI ----

void SceneRenderer::DrawScreenItem(const UiDrawItem& item)
{
    // Canvas units (y up from the bottom-left) to this pass's units (y down from the top-left).
    const float k = item.scaleFactor / _ui.Canvas().Scale();
    // With a canvas 1080 high and k = 0.5, a rect at y 0 and 100 high gets its top at 980 * 0.5 =
    // 490 and a height of 50.
    auto toPass = [&](const Rect& r) {
        return CanvasRect{r.x * k, (item.canvasSize.y - r.y - r.height) * k, r.width * k, r.height * k};
    };
    SetClip(item.clipped, item.clipped ? toPass(item.clipRect) : CanvasRect{});
    DrawUiItem(item, toPass(item.rect), k);
}

// The rect is already in pass units; unitsToPass converts the lengths still in canvas units,
// corner radius and font size. Items that return early are left out of the stats.
void SceneRenderer::DrawUiItem(const UiDrawItem& item, const CanvasRect& rect, float unitsToPass)
{
    if (item.color.a <= 0.0f) return;
    if (item.kind == UiDrawKind::Image) {
        RectStyle style;
        style.color = item.color;
        style.cornerRadius = item.cornerRadius * unitsToPass;
        style.fill = ToRectFill(item.fillMethod);
        style.fillAmount = item.fillMethod == FillMethod::None ? 1.0f : item.fillAmount;
        style.shape = item.sprite == sprites::Star ? RectShape::Star : RectShape::Box;
        if (style.fillAmount <= 0.0f) return;
        _ui.DrawRect(rect, style);
    } else {
        if (item.text.empty()) return;
        TextStyle style;
        style.size = item.fontSize * unitsToPass;
        style.color = item.color;
        style.bold = item.bold;
        style.wrap = true;
        ToTextAlign(item.alignment, style);
        _ui.DrawText(rect, item.text, style);
    }
    ++_stats.uiItems;
}

// Replaces the pushed clip rather than nesting: the old one is popped first, since PushClip would
// otherwise intersect the two. An unchanged clip returns early, because a clip change starts a new
// draw call in Renderer2D.
void SceneRenderer::SetClip(bool clipped, const CanvasRect& clip)
{
    if (clipped == _clipActive && (!clipped || clip == _clip)) return;
    if (_clipActive) _ui.PopClip();
    _clipActive = clipped;
    _clip = clip;
    if (clipped) _ui.PushClip(clip);
}

} // namespace engine
