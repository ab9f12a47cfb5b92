#pragma once
// Checks of the loaded records against the scene they are played in, run at boot after
// ContentLoader::Load. Errors take the loader's form "<file>: <field path>: <what is wrong>",
// naming the level file that holds the fault.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/AssetKey.h"
#include "game/core/ContentDatabase.h"

namespace game {

// Where the squad can shoot: its middle slides within ±squadMaxX of the track's middle, and each
// member fires straight ahead from its layout offset.
struct ShootableBand {
    std::array<float, 3> laneX{}; // world x of the Left, Center and Right lane slots
    float squadMaxX = 0.0f;       // the farthest the squad's middle goes from x = 0
};

// The half-width of the band: squadMaxX plus the widest member offset along x of the "default"
// squad layout (0 without one).
float ShootableHalfWidth(const ContentDatabase& content, const ShootableBand& band);

// One error for each enemy group, and each wave placed around its lane slot, that can put an
// enemy beyond the band: |lane x| + radius + randomness above ShootableHalfWidth.
std::vector<std::string> CheckEnemiesWithinReach(const ContentDatabase& content, const std::filesystem::path& contentDir,
                                                 const ShootableBand& band);

// The kinds of template a level names by key.
enum class LevelTemplateKind { Pickup, Gun, Enemy };

// Calls `use` for every non-empty template key a level names, with the level's file (as the loader
// names it) and the key's field path in that file.
void ForEachLevelTemplateKey(
    const ContentDatabase& content, const std::filesystem::path& contentDir,
    const std::function<void(LevelTemplateKind kind, const engine::AssetKey& key, const std::string& file,
                             const std::string& path)>& use);

} // namespace game
