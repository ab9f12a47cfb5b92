#include "engine/visual/VisualSystem.h"

#include "engine/visual/CameraComponent.h"
#include "engine/visual/Renderer.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/WorldLabel.h"

#include <algorithm>

namespace engine {

namespace {

constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);

template <class T>
void AddOrdered(std::vector<T*>& list, T& item)
{
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

template <class T>
void RemoveOrdered(std::vector<T*>& list, T& item)
{
    std::erase(list, &item);
}

} // namespace

// Constant-time add and remove: each item keeps its index; the last item fills a removed slot.
template <class T>
void VisualSystem::AddSlotted(std::vector<T*>& list, T& item)
{
    if (item._visualSlot != NoSlot) return;
    item._visualSlot = list.size();
    list.push_back(&item);
}

template <class T>
void VisualSystem::RemoveSlotted(std::vector<T*>& list, T& item)
{
    const std::size_t slot = item._visualSlot;
    if (slot == NoSlot || slot >= list.size() || list[slot] != &item) return;
    list[slot] = list.back();
    list[slot]->_visualSlot = slot;
    list.pop_back();
    item._visualSlot = NoSlot;
}

// Removal happens in OnDisable, so every listed component is active and enabled.
CameraComponent* VisualSystem::MainCamera() const { return _cameras.empty() ? nullptr : _cameras.front(); }
SceneEnvironment* VisualSystem::Environment() const
{
    return _environments.empty() ? nullptr : _environments.front();
}

void VisualSystem::Add(Renderer& renderer) { AddSlotted(_renderers, renderer); }
void VisualSystem::Remove(Renderer& renderer) { RemoveSlotted(_renderers, renderer); }
void VisualSystem::Add(WorldLabel& label) { AddSlotted(_labels, label); }
void VisualSystem::Remove(WorldLabel& label) { RemoveSlotted(_labels, label); }
void VisualSystem::Add(CameraComponent& camera) { AddOrdered(_cameras, camera); }
void VisualSystem::Remove(CameraComponent& camera) { RemoveOrdered(_cameras, camera); }
void VisualSystem::Add(SceneEnvironment& environment) { AddOrdered(_environments, environment); }
void VisualSystem::Remove(SceneEnvironment& environment) { RemoveOrdered(_environments, environment); }

} // namespace engine
