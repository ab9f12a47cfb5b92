#pragma once
// The game's authored records for the whole process. BootGame loads them once per boot and makes
// them current once the game can start on them; the screens and tests read them from here. Records are referenced by pointer everywhere (levels, characters, weapons),
// so a database must outlive every object that points into it: a World that was booted holds a
// share of its database until the World itself is gone, and a later boot never frees it under it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/core/ContentDatabase.h"

namespace game {

class GameContent {
public:
    GameContent() = delete;

    // Reads `contentDir` with the ContentLoader: the records, or nullptr with every problem the
    // loader found in `errors`. Current() is not changed.
    static std::shared_ptr<ContentDatabase> Load(const std::filesystem::path& contentDir,
                                                 std::vector<std::string>& errors);
    // The database of the latest successful boot, or nullptr before one. Main thread.
    static ContentDatabase* Current();
    // Makes `database` the current one; nullptr clears it.
    static void SetCurrent(std::shared_ptr<ContentDatabase> database);
    // A share of the current database, for holders that must keep it alive.
    static std::shared_ptr<ContentDatabase> CurrentShared();
};

} // namespace game
