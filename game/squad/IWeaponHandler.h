#pragma once
// A member's gun handler as the member wires it at creation; the gun handler of the weapons
// implements it, so the squad never includes what sits above it.

namespace engine {
class Animator;
}

namespace game {

class Player;
class PlayerAnimationController;

class IWeaponHandler {
public:
    virtual ~IWeaponHandler() = default;
    virtual void Configure(PlayerAnimationController* controller, engine::Animator* memberAnimator) = 0;
    virtual void SetOwner(Player* owner) = 0; // the member it fires for
};

} // namespace game
