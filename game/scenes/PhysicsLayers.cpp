/*
 * Turns off the layer pairs whose contacts the game ignores.
 */
#include "game/scenes/PhysicsLayers.h"

#include "engine/physics/PhysicsWorld.h"

namespace game::layers {

void ApplyLayerMatrix(engine::PhysicsWorld& physics)
{
    for (const int squad : {Member, Clone, Projectile}) physics.SetLayerCollision(Projectile, squad, false);
    physics.SetLayerCollision(Enemy, Enemy, false);
    // Clone against Projectile is missing from this list because the loop above already switched
    // that pair off.
    for (const int other : {Member, Clone, Enemy}) physics.SetLayerCollision(Clone, other, false);
}

} // namespace game::layers
