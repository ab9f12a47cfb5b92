#pragma once
// The registry of everything that draws in a World: renderers, cameras, world labels and scene
// environments add themselves while they are active and enabled, so the scene renderer walks short
// lists instead of every object. Main thread only.

#include "engine/core/SlotList.h"
#include "engine/core/World.h"
#include "engine/visual/Renderer.h"
#include "engine/visual/WorldLabel.h"

#include <cstddef>
#include <vector>

namespace engine {

class Renderer;
class CameraComponent;
class WorldLabel;
class SceneEnvironment;

class VisualSystem final : public WorldSystem {
public:
    explicit VisualSystem(World& /*world*/) {}

    // ---- what draws (valid until the next enable or disable of any visual component) ----
    const std::vector<Renderer*>& Renderers() const { return _renderers.Items(); } // active and enabled, unordered
    const std::vector<WorldLabel*>& Labels() const { return _labels.Items(); }     // active and enabled, unordered
    CameraComponent* MainCamera() const;        // the first camera enabled (and still enabled), or nullptr
    SceneEnvironment* Environment() const;      // the highest priority enabled (ties: first enabled), or nullptr

    // ---- registration (by the components, in OnEnable / OnDisable) ----
    void Add(Renderer& renderer) { _renderers.Add(&renderer); }
    void Remove(Renderer& renderer) { _renderers.Remove(renderer); }
    void Add(WorldLabel& label);
    void Remove(WorldLabel& label);
    void Add(CameraComponent& camera);
    void Remove(CameraComponent& camera);
    void Add(SceneEnvironment& environment);
    void Remove(SceneEnvironment& environment);

private:
    SlotList<Renderer*, &Renderer::_visualSlot> _renderers;
    SlotList<WorldLabel*, &WorldLabel::_visualSlot> _labels;
    std::vector<CameraComponent*> _cameras;     // in enable order
    std::vector<SceneEnvironment*> _environments;
};

} // namespace engine
