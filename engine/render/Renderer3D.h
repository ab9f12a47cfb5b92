#pragma once
// Draws the world: primitive shapes, lit by one directional light, over a ground plane.
//
// Items that share a mesh are drawn with one instanced call, so the cost grows with the number
// of distinct meshes, not with the number of items: ten thousand projectiles are a few draw
// calls. Round shapes that are small on screen use the mesh's coarse level, which is a call of
// its own (at most ten opaque calls in all). Opaque items come first; items whose colour alpha is
// below 1 follow, blended, per mesh and unsorted (fine for effects that do not overlap much).
//
// Mirrored models (a negative scale) are not supported: their faces turn inside out.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/GlObjects.h"
#include "engine/render/Meshes.h"

namespace engine {

class GraphicsContext;

struct DirectionalLight {
    Vector3 direction{0.35f, -1.0f, 0.45f};      // the way the light travels, from the light into the scene; any length
    Color color = Color::White();                // colour of the direct light
    float intensity = 0.7f;                      // scales the direct light, its highlight and the rim light
    Color ambient{0.42f, 0.44f, 0.52f, 1.0f};    // light that reaches every surface from all around
};

struct RenderEnvironment {
    bool drawGround = true;                      // a flat ground square under the camera
    Color ground{0.42f, 0.62f, 0.36f, 1.0f};     // its colour (lit like any other surface)
    float groundHeight = 0.0f;                   // world y of the ground
    float groundExtent = 400.0f;                 // side of the ground square in world units, centred below the eye
    Color fogColor{0.62f, 0.80f, 0.95f, 1.0f};   // distant surfaces fade into this (usually the clear colour)
    float fogStart = 0.0f;                       // world distance from the eye where fog begins
    float fogEnd = 0.0f;                         // distance where only fog remains; <= fogStart turns fog off
};

struct DrawItem {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Matrix4 model;                               // local to world
    Color color = Color::White();                // alpha below 1 draws blended, after the opaque items
    float flicker = 0.0f;                        // 0..1 blends the lit colour towards white (hit flash)
    float glow = 0.0f;                           // 0..1 blends the lit colour towards the unlit colour (light sources)
};

struct RenderStats {
    int drawCalls = 0;                           // GL draw calls issued
    int instances = 0;                           // shapes (3D) or quads (2D) drawn
};

class Renderer3D {
public:
    explicit Renderer3D(GraphicsContext& context);   // the context must outlive the renderer
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Draws the items into the current frame (between BeginFrame and EndFrame); the span is read only during the call.
    RenderStats Draw(const RenderCamera& camera, const DirectionalLight& light, const RenderEnvironment& environment,
                     std::span<const DrawItem> items);
    const RenderStats& LastStats() const { return _lastStats; }   // of the latest Draw

    // Round shapes narrower than this many pixels on screen use their coarse mesh; 0 keeps full detail. Default 24.
    void SetCoarseBelowPixels(float pixels) { _coarseBelowPixels = pixels; }
    float CoarseBelowPixels() const { return _coarseBelowPixels; }

private:
    struct InstanceData {
        float model[16];
        float color[4];
        float params[4];   // x: flicker, y: glow
    };
    struct Group {
        PrimitiveMesh mesh;
        MeshDetail detail;
        bool blended;
        std::uint32_t first;
        std::uint32_t count;
    };

    void Fill(std::span<const DrawItem> items, const DrawItem* ground, const RenderCamera& camera);
    void DrawGroup(const Group& group);

    GraphicsContext& _context;
    Meshes _meshes;
    gl::Program _program;
    gl::Buffer _instanceBuffer;
    std::vector<InstanceData> _instances;   // this frame's instances, grouped by mesh
    std::vector<Group> _groups;
    RenderStats _lastStats;
    float _coarseBelowPixels = 24.0f;
    std::vector<std::uint8_t> _buckets;     // per item of this frame
    GLint _uViewProjection = -1, _uLightDirection = -1, _uLightColor = -1, _uAmbient = -1, _uEye = -1,
          _uFogColor = -1, _uFog = -1;
};

} // namespace engine
