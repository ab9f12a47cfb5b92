#pragma once
// Anything a projectile, a strike or a blast can hurt: enemy, member and clone health, the
// shootable pickups and the clone gates. Found on the hit object or its nearest parent.

namespace game {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    // Takes `amount` points of damage; what a point means is the implementer's own.
    virtual void TakeDamage(int amount) = 0;
};

} // namespace game
