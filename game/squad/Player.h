#pragma once
// One squad member: the root component of a character template instance standing under the
// squad root. Through it the member's health, gun handler, animation, effects and physics parts
// are reached. At creation it wires its health, its animation controller and its gun handler
// to itself and its animator; while enabled it is registered with the gameplay root's squad spawner.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/squad/IWeaponHandler.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
} // namespace engine

namespace game {

class PlayerHealth;
class PlayerAnimationController;
class PlayerVFX;

class Player : public engine::Component {
public:
    // ---- parts, set on the member template ----
    engine::Ref<PlayerHealth> playerHealth;
    engine::Ref<IWeaponHandler> weaponHandler; // the member's gun handler
    engine::Ref<PlayerAnimationController> animationController;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Collider> playerCollider;
    engine::Ref<engine::Rigidbody> playerRigidbody;
    engine::Ref<PlayerVFX> playerVfx; // optional

    // ---- the parts: nullptr when unset or destroyed; valid for this frame ----
    PlayerHealth* Health() const { return playerHealth.Get(); }
    IWeaponHandler* WeaponHandler() const { return weaponHandler.Get(); }
    PlayerAnimationController* AnimationController() const { return animationController.Get(); }
    engine::Animator* Animator() const { return animator.Get(); }
    engine::Collider* PlayerCollider() const { return playerCollider.Get(); }
    engine::Rigidbody* PlayerRigidbody() const { return playerRigidbody.Get(); }
    PlayerVFX* Vfx() const { return playerVfx.Get(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace game
