#pragma once
// Draws a World: every active MeshRenderer and Figure through the instanced 3D renderer, seen by
// the main camera and lit by the scene's environment; then, in one 2D pass, the world-space
// canvases (health bars) and WorldLabels at their projected positions, far ones first, and the
// screen-space canvases on top.
//
// The lists are rebuilt each frame into buffers kept between frames, so a steady scene allocates
// nothing here. A scene without a camera is seen from a default eye behind and above the origin
// (logged once). The UI canvases are scaled from the Input's screen size: the app keeps it equal
// to the drawable's pixels.

#include <memory>
#include <vector>

#include "engine/render/Renderer2D.h"
#include "engine/render/Renderer3D.h"
#include "engine/ui/UiSystem.h"
#include "engine/visual/FigurePose.h"
#include "engine/visual/MeshRenderer.h"

namespace engine {

class Figure;
class World;
class WorldLabel;

struct SceneRenderStats {
    RenderStats world;          // the 3D pass
    RenderStats ui;             // the 2D pass (overlays and screen UI)
    int shapes = 0;             // MeshRenderers drawn
    int figures = 0;            // Figures drawn
    int labels = 0;             // WorldLabels drawn
    int uiItems = 0;            // UI images and texts drawn
    int DrawCalls() const { return world.drawCalls + ui.drawCalls; }
};

PrimitiveMesh ToPrimitiveMesh(MeshShape shape);

// Appends the figure's visible parts, placed by `objectToWorld`, with its flicker.
void AppendFigureItems(const Figure& figure, const Matrix4& objectToWorld, std::vector<DrawItem>& out);

class SceneRenderer {
public:
    // The context must outlive the renderer; fonts that fail to open are logged and their text skipped.
    explicit SceneRenderer(GraphicsContext& context, FontFiles fonts = {});
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // One whole frame: BeginFrame with the camera's sky colour, the scene, the UI, EndFrame.
    const SceneRenderStats& Draw(World& world);
    const SceneRenderStats& LastStats() const { return _stats; }

    // The camera of the latest Draw (the main camera's, or the default eye).
    const RenderCamera& LastCamera() const { return _camera; }
    Renderer3D& Scene3D() { return _world; }
    Renderer2D& Ui() { return _ui; }

private:
    struct Overlay {
        float depth;     // distance along the view, far ones are drawn first
        int first;       // world-space canvas: its first item in _uiItems; label: its index in the label list
        int count;       // world-space canvas: items; 0 for a label
    };

    void CollectScene(World& world);
    void DrawOverlays(World& world);
    void DrawWorldCanvas(const Overlay& overlay);
    void DrawLabel(const WorldLabel& label);
    void DrawScreenItem(const UiDrawItem& item);
    void DrawUiItem(const UiDrawItem& item, const CanvasRect& rect, float unitsToPass);
    void SetClip(bool clipped, const CanvasRect& clip);

    GraphicsContext& _context;
    Renderer3D _world;
    Renderer2D _ui;
    RenderCamera _camera;
    Vector3 _eye;
    Vector3 _viewForward;
    Vector3 _viewRight;
    SceneRenderStats _stats;
    bool _warnedNoCamera = false;

    // Kept between frames so that steady frames allocate nothing.
    std::vector<DrawItem> _items;
    std::vector<UiDrawItem> _uiItems;
    std::vector<Overlay> _overlays;
    FigurePose _pose{};
    bool _clipActive = false;
    CanvasRect _clip;
};

} // namespace engine
