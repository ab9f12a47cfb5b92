#pragma once
// The game's physics layers and which of them meet. The templates put each object on its layer;
// BootGame hands the matrix to the World's physics.
//
//              Default Member Clone Projectile Enemy Pickup Gate
//   Default       x      x      x       x        x     x     x
//   Member               x      -       -        x     x     x
//   Clone                       -       -        -     x     x
//   Projectile                          -        x     x     x
//   Enemy                                        -     x     x
//   Pickup                                             x     x
//   Gate                                                     x
//
// Projectiles never meet members, clones or each other, and enemies never meet enemies: the game
// ignores those contacts by tag, so forming them is wasted work. Clones meet only scenery,
// pickups and gates: no handler reacts to a clone touching a soldier, another clone or an enemy,
// and a crowd of hundreds in close rows would form thousands of such contacts a frame. Every pair
// a handler reacts to still meets: projectiles with enemies, pickups, gates and scenery; members
// and clones with pickups and gates; enemies with members. The tag checks stay where the handlers
// make them.

namespace engine {
class PhysicsWorld;
}

namespace game::layers {

inline constexpr int Default = 0; // scenery and anything not placed on a layer
inline constexpr int Member = 8;
inline constexpr int Clone = 9;
inline constexpr int Projectile = 10;
inline constexpr int Enemy = 11;
inline constexpr int Pickup = 12; // shootable pickups, contact pickups and formation pickups
inline constexpr int Gate = 13;   // bullet multiplier and clone gates

// Switches off the pairs of the table above; every other pair is left as it is.
void ApplyLayerMatrix(engine::PhysicsWorld& physics);

} // namespace game::layers
