/*
 * Tracks what draws in a World and picks the camera and environment in force. Cameras and
 * environments sit in vectors kept in enable order, because both choices depend on it; labels go
 * through a slot list instead.
 */
#include "engine/visual/VisualSystem.h"

#include "engine/visual/CameraComponent.h"
#include "engine/visual/Renderer.h"
#include "engine/visual/SceneEnvironment.h"
#include "engine/visual/WorldLabel.h"

#include <algorithm>

namespace engine {

namespace {

template <class T>
void AddOrdered(std::vector<T*>& list, T& item)
{
    // Adding a listed item again keeps its old place in the order.
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

template <class T>
void RemoveOrdered(std::vector<T*>& list, T& item)
{
    // Keeps the others in order, so when the front camera goes, the next one enabled becomes the
    // main one.
    std::erase(list, &item);
}

} // namespace

// Removal happens in OnDisable, so every listed component is active and enabled.
CameraComponent* VisualSystem::MainCamera() const { return _cameras.empty() ? nullptr : _cameras.front(); }
SceneEnvironment* VisualSystem::Environment() const
{
    SceneEnvironment* best = nullptr;
    // Only a strictly higher priority replaces the best so far: with 0, 5, 5 the second entry
    // wins.
    for (SceneEnvironment* environment : _environments)
        if (best == nullptr || environment->priority > best->priority) best = environment;
    return best;
}

void VisualSystem::Add(WorldLabel& label) { _labels.Add(&label); }
void VisualSystem::Remove(WorldLabel& label) { _labels.Remove(label); }
void VisualSystem::Add(CameraComponent& camera) { AddOrdered(_cameras, camera); }
void VisualSystem::Remove(CameraComponent& camera) { RemoveOrdered(_cameras, camera); }
void VisualSystem::Add(SceneEnvironment& environment) { AddOrdered(_environments, environment); }
void VisualSystem::Remove(SceneEnvironment& environment) { RemoveOrdered(_environments, environment); }

} // namespace engine
