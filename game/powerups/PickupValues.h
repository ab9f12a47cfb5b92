#pragma once
// The values a placer hands a pickup after placing it: the level runner's single pickups from
// their event, a lane's items from their entry. Both go through a lane entry's fields, so every
// kind is configured in one place.

#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"

namespace game {

// A single pickup's values, as the event has them, in the form a lane entry carries them.
LanePowerupEntry PickupValuesOf(const LevelConfig::LevelEvent& levelEvent);

// Calls the ApplyConfig of the kind's component on `pickup` with `values`; nothing when it has none.
void ApplyPickupValues(engine::GameObject& pickup, const LanePowerupEntry& values);

// The template a level names for a pickup kind, or nullptr for the kinds that are not pickups.
const engine::AssetKey* PickupTemplate(const LevelConfig& config, LevelEventType kind);

} // namespace game
