#pragma once
// The ads' long-lived objects, placed by every scene's builder so that whichever scene opens first
// has them before the first ad callback is posted; a scene opened later finds them kept.

namespace engine {
class World;
}

namespace game {

void BuildAdManagers(engine::World& world);

} // namespace game
