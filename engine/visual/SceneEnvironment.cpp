/*
 * Lists an environment with its World's VisualSystem while it is enabled, and supplies one shared
 * default set, built on first use.
 */
#include "engine/visual/SceneEnvironment.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/VisualSystem.h"

namespace engine {

const EnvironmentSettings& SceneEnvironment::Defaults()
{
    static const EnvironmentSettings defaults;
    return defaults;
}

void SceneEnvironment::OnEnable() { world().System<VisualSystem>().Add(*this); }
void SceneEnvironment::OnDisable()
{
    // Does nothing when the World has no such system.
    if (auto* visuals = world().FindSystem<VisualSystem>()) visuals->Remove(*this);
}

} // namespace engine
