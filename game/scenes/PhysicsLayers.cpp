#include "game/scenes/PhysicsLayers.h"

#include "engine/physics/PhysicsWorld.h"

namespace game::layers {

void ApplyLayerMatrix(engine::PhysicsWorld& physics)
{
    for (const int squad : {Member, Clone, Projectile}) physics.SetLayerCollision(Projectile, squad, false);
    physics.SetLayerCollision(Enemy, Enemy, false);
}

} // namespace game::layers
