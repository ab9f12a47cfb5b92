#include "app/ProgressStore.h"

#include "engine/platform/Prefs.h"

namespace app {

std::string OpenProgressStore(const std::filesystem::path& dataDir)
{
    // Without the folder's lock the store says itself, once, that progress cannot be saved.
    engine::Prefs::SetDefaultFile(dataDir / engine::Prefs::DefaultFileName);
    if (engine::Prefs::Default().HeldByAnotherGame())
        return engine::Prefs::Default().SaveProblem() + "; close that game or choose another --data-dir";
    return {};
}

std::string CloseProgressStore()
{
    engine::Prefs& prefs = engine::Prefs::Default();
    if (prefs.HasUnsavedChanges()) prefs.Save();
    if (!prefs.HasUnsavedChanges()) return {};
    return "progress was not saved to " + prefs.File().string() + ": " + prefs.SaveProblem();
}

} // namespace app
