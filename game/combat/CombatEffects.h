#pragma once
// The one door through which combat shows its muzzle and impact effects: the volley and the
// projectile call these two, and the effect pool (ProjectileVfxPoolManager) stands behind them.

#include "engine/assets/AssetKey.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace game {

class CombatEffects {
public:
    CombatEffects() = delete;

    // True while something can show effects (a live effect pool).
    static bool IsAvailable();
    // Shows the effect template `effect` at the world pose for `lifetime` game seconds (0 or less:
    // until taken away), following `parent` when one is given. May show a frame or more late.
    static void Play(const engine::AssetKey& effect, engine::Vector3 position, engine::Quaternion rotation,
                     float lifetime, engine::GameObject* parent);
};

} // namespace game
