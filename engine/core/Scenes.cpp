/*
 * Keeps at most one load waiting: requests only record a name and an operation, and
 * ProcessPendingLoad later does the work in a fixed order. The immediate path goes through the
 * same pending slot, so it also replaces a waiting load.
 */
#include "engine/core/Scenes.h"

#include "engine/core/Notice.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

void SceneManager::Register(std::string name, Builder builder) { _builders[std::move(name)] = std::move(builder); }

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name)
{
    AsyncOperation op;
    if (!IsRegistered(name)) {
        Log::Error("Scene \"" + name + "\" is not registered");
        op.Fail("unknown scene \"" + name + "\"");
        return op;
    }
    // Runs after the name check, so an unknown name leaves the waiting load untouched.
    if (_hasPending) _pendingOp.Fail("replaced by a later load");
    _pendingName = name;
    _pendingOp = op;
    _hasPending = true;
    return op;
}

bool SceneManager::LoadScene(const std::string& name)
{
    AsyncOperation op = LoadSceneAsync(name);
    // A newly queued operation is not done yet, so being done here means the name was rejected.
    if (op.IsDone()) return false;
    if (_frameDepth > 0 || _loading || IsNoticeRaiseInProgress()) {
        Log::Warning("Scene \"" + name + "\" was asked to load at once from inside a frame, a raise or a scene load; "
                     "it loads at the start of the next frame, as with LoadSceneAsync");
        return true;
    }
    ProcessPendingLoad();
    return op.Succeeded();
}

void SceneManager::ProcessPendingLoad()
{
    if (!_hasPending) return;
    // The slot is emptied before the builder and handlers run, so a load they request stays
    // pending instead of being wiped.
    _hasPending = false;
    const std::string name = std::move(_pendingName);
    AsyncOperation op = _pendingOp;
    // Lowers the flag on scope exit, even if a builder or handler throws.
    struct LoadingScope {
        bool& loading;
        explicit LoadingScope(bool& l) : loading(l) { loading = true; }
        ~LoadingScope() { loading = false; }
    } const loadingScope(_loading);
    _world.DestroySceneObjects();
    _active = name;
    _builders[name](_world);
    op.Complete();
    // A handler removed by an earlier one is still called this time.
    auto handlers = _loadedHandlers; // a handler may add or remove handlers
    for (auto& [id, h] : handlers) h(name);
}

int SceneManager::AddLoadedHandler(LoadedHandler handler)
{
    const int id = _nextHandlerId++;
    _loadedHandlers.emplace_back(id, std::move(handler));
    return id;
}

void SceneManager::RemoveLoadedHandler(int id)
{
    std::erase_if(_loadedHandlers, [id](const auto& p) { return p.first == id; });
}

} // namespace engine
