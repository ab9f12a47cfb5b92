#pragma once
// The one entry point through which the executable (and the end-to-end tests) start the game:
// load the content, register the templates and the scenes, and open the first scene.

#include <filesystem>
#include <memory>
#include <string>

#include "game/core/LevelProgressionManager.h"

namespace engine {
class World;
}

namespace game {

struct BootOptions {
    std::filesystem::path contentDir; // the content/ folder; empty: the one the build was made from
    std::string firstScene;           // empty: the game's own first scene, "MainMenu"
    std::shared_ptr<LevelRun> levelRun; // levels played in order in place of the stored current level; empty in play
};

struct BootResult {
    bool ok = false;
    std::string error; // why the game could not start, for the command line
    bool levelRunRefused = false; // the level run names levels the content does not have
};

// Prepares `world` to play. Call once per World, before its first frame. A level run outside the
// content's levels is refused.
BootResult BootGame(engine::World& world, const BootOptions& options);

} // namespace game
