#pragma once
// On every gun model template: the muzzle point from which the gun's volleys leave.

#include <string>

#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

class GunVisual : public engine::Component {
public:
    engine::Ref<engine::GameObject> firePoint; // at the muzzle: its position and forward axis aim the volley

    engine::GameObject* FirePoint() const { return firePoint.Get(); } // nullptr when unset or destroyed
    // Authoring check: warns when the fire point is empty.
    void OnValidate() const;
};

// Registers a gun model template and runs the authoring check of every GunVisual on a copy of it,
// built in a World of its own, so a gun without a fire point is reported when the game starts
// rather than as a member that silently never fires.
void RegisterGunTemplate(const engine::AssetKey& key, engine::ObjectBuilder build, std::string name = {});

} // namespace game
