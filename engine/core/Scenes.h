#pragma once
// Scenes: builder functions registered by name, loaded asynchronously as the only scene.

#include "engine/core/AsyncOperation.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class World;

class SceneManager {
public:
    using Builder = std::function<void(World&)>;
    using LoadedHandler = std::function<void(const std::string& sceneName)>;

    explicit SceneManager(World& world) : _world(world) {}

    // Registers (or replaces) the builder of a scene.
    void Register(std::string name, Builder builder);
    bool IsRegistered(const std::string& name) const { return _builders.count(name) != 0; }

    // Loads the scene on the next frame: every object not kept on load is destroyed, the builder
    // runs, the scene becomes active and the loaded handlers are told. An unknown name fails the
    // operation with an error text and changes nothing. A later request replaces a pending one.
    AsyncOperation LoadSceneAsync(const std::string& name);
    // Loads at once (for tests and the first scene of the app), unless the call comes from inside
    // the World's frame, a notice's raise or a scene load: loading there would destroy what the
    // caller is still running, so the load becomes the pending load of the next frame instead, and
    // a warning says so. False when the scene is not registered.
    bool LoadScene(const std::string& name);

    const std::string& ActiveSceneName() const { return _active; }

    // Told after each load, on the main thread. The id removes the handler.
    int AddLoadedHandler(LoadedHandler handler);
    void RemoveLoadedHandler(int id);

    // Performs a pending load; called by the World at the start of a frame.
    void ProcessPendingLoad();

    // Held by the World for the rest of its frame: LoadScene waits for the next frame meanwhile.
    class FrameScope {
    public:
        explicit FrameScope(SceneManager& scenes) : _scenes(scenes) { ++_scenes._frameDepth; }
        ~FrameScope() { --_scenes._frameDepth; }
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        SceneManager& _scenes;
    };

private:
    World& _world;
    std::map<std::string, Builder> _builders;
    std::string _active;
    std::string _pendingName;
    AsyncOperation _pendingOp;
    bool _hasPending = false;
    int _frameDepth = 0;  // FrameScopes held
    bool _loading = false; // inside ProcessPendingLoad: the builder or a loaded handler runs
    std::vector<std::pair<int, LoadedHandler>> _loadedHandlers;
    int _nextHandlerId = 1;
};

} // namespace engine
