#pragma once
// On every gun model template: the muzzle point from which the gun's volleys leave.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class GunVisual : public engine::Component {
public:
    engine::Ref<engine::GameObject> firePoint; // at the muzzle: its position and forward axis aim the volley

    engine::GameObject* FirePoint() const { return firePoint.Get(); } // nullptr when unset or destroyed
    // Authoring check for template builders: warns when the fire point is empty.
    void OnValidate() const;
};

} // namespace game
