/*
 * Keeps one process-wide table from a gun's animation-set id to a shared controller;
 * PlayerWeaponHandler looks a set up here when it equips a gun.
 */
#include "game/combat/GunAnimationSets.h"

#include <unordered_map>
#include <utility>

namespace game {

namespace {
using SetMap = std::unordered_map<engine::AssetKey, std::shared_ptr<const engine::RuntimeAnimatorController>,
                                  engine::AssetKeyHash>;
SetMap& Sets()
{
    // Built on the first call, so Register works however early at start-up it runs.
    static SetMap sets;
    return sets;
}
} // namespace

void GunAnimationSets::Register(const engine::AssetKey& id, std::shared_ptr<const engine::RuntimeAnimatorController> set)
{
    if (!id.IsValid() || set == nullptr) return;
    Sets()[id] = std::move(set);
}

std::shared_ptr<const engine::RuntimeAnimatorController> GunAnimationSets::Find(const engine::AssetKey& id)
{
    const auto it = Sets().find(id);
    return it == Sets().end() ? nullptr : it->second;
}

void GunAnimationSets::Clear() { Sets().clear(); }

} // namespace game
