#pragma once
// The animation sets that guns switch their holders to, by the id a weapon record names in its
// animatorOverride. Filled once at start-up next to the templates; process-wide, main thread.

#include <memory>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetKey.h"

namespace game {

class GunAnimationSets {
public:
    GunAnimationSets() = delete;

    // Registers (or replaces) the set under `id`; an empty id or set is ignored.
    static void Register(const engine::AssetKey& id, std::shared_ptr<const engine::RuntimeAnimatorController> set);
    // The set under `id`, or nullptr.
    static std::shared_ptr<const engine::RuntimeAnimatorController> Find(const engine::AssetKey& id);
    static void Clear();
};

} // namespace game
