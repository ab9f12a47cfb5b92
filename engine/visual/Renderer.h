#pragma once
// The base of every component that draws a shape in the 3D scene (MeshRenderer, Figure).
//
// A renderer draws while it is enabled and its object is active in the hierarchy. Each renderer
// has its own small store of float material properties by id; the renderer reads "_Flicker"
// (0..1) to brighten the colour towards white for a hit flash. A MaterialPropertyBlock copies the
// store out and back, for code that edits several properties at once.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SlotList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class VisualSystem;

// Stable id of a material property name (32-bit FNV-1a); compute once and keep it.
constexpr int ShaderPropertyId(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

// A copy of a renderer's float properties, edited apart from the renderer.
class MaterialPropertyBlock {
public:
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(ShaderPropertyId(name), value); }
    float GetFloat(int id) const;                       // 0 when absent
    bool HasFloat(int id) const;
    void Clear() { _floats.clear(); }
    bool IsEmpty() const { return _floats.empty(); }

private:
    friend class Renderer;
    std::vector<std::pair<int, float>> _floats;         // few entries: a linear search beats a map
};

enum class RendererKind : std::uint8_t { Mesh, Figure };

class Renderer : public Component {
public:
    static constexpr int FlickerId = ShaderPropertyId("_Flicker");

    RendererKind Kind() const { return _kind; }         // which subclass this is (the scene renderer's switch)

    // ---- material properties ----
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(ShaderPropertyId(name), value); }
    float GetFloat(int id) const;                       // 0 when never set
    float GetFloat(std::string_view name) const { return GetFloat(ShaderPropertyId(name)); }
    bool HasFloat(int id) const;
    void GetPropertyBlock(MaterialPropertyBlock& out) const;   // replaces out's contents with this store
    void SetPropertyBlock(const MaterialPropertyBlock& block); // replaces this store with the block's contents
    float Flicker() const { return Clamp01(GetFloat(FlickerId)); }   // what the renderer applies, 0..1

protected:
    explicit Renderer(RendererKind kind) : _kind(kind) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class VisualSystem;
    void FindVisuals();
    RendererKind _kind;
    VisualSystem* _visuals = nullptr; // its World's, found at the first switch-on; lives as long as the World
    MaterialPropertyBlock _properties;
    std::size_t _visualSlot = NoSlot; // index in VisualSystem::Renderers()
};

} // namespace engine
