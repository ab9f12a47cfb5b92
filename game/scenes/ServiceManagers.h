#pragma once
// The app services' long-lived managers, placed by every scene's builder so that whichever scene
// opens first has them; a scene opened later finds them kept and adds nothing.

namespace engine {
class World;
}

namespace game {

// The connectivity monitor (aimed at the probe address of services.json), the platform start-up,
// the remote configuration, crash reporting and analytics; outside debug builds also the log level.
void BuildServiceManagers(engine::World& world);

} // namespace game
