/*
 * Loads databases and keeps one shared pointer to the current one; loading and making current are
 * separate steps, so a failed load disturbs nothing.
 */
#include "game/scenes/GameContent.h"

#include <utility>

#include "game/core/ContentLoader.h"

namespace game {

namespace {

std::shared_ptr<ContentDatabase>& Slot()
{
    // Built on first use, so it is ready even for a caller that runs during static initialization.
    static std::shared_ptr<ContentDatabase> current;
    return current;
}

} // namespace

std::shared_ptr<ContentDatabase> GameContent::Load(const std::filesystem::path& contentDir,
                                                   std::vector<std::string>& errors)
{
    ContentLoadResult result = ContentLoader::Load(contentDir);
    // Replaces whatever the caller's list held.
    errors = std::move(result.errors);
    if (!errors.empty()) return nullptr;
    return std::make_shared<ContentDatabase>(std::move(result.database));
}

ContentDatabase* GameContent::Current() { return Slot().get(); }

void GameContent::SetCurrent(std::shared_ptr<ContentDatabase> database) { Slot() = std::move(database); }

std::shared_ptr<ContentDatabase> GameContent::CurrentShared() { return Slot(); }

} // namespace game
