#pragma once
// The ads' long-lived objects, placed by every scene's builder so that whichever scene opens first
// has them before the first ad callback is posted; a scene opened later finds them kept. The ad
// manager reads the remote configuration and the connectivity monitor of the app services, which
// the builder places first.

namespace engine {
class World;
}

namespace game {

void BuildAdManagers(engine::World& world);

} // namespace game
