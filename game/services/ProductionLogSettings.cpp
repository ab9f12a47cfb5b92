/*
 * Sets the log threshold on the first Awake; a static flag makes later copies skip that step.
 */
#include "game/services/ProductionLogSettings.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace game {

void ProductionLogSettings::Awake()
{
    world().KeepOnLoad(gameObject());
    if (_configured) return;
    _configured = true;
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
}

} // namespace game
