#pragma once
// The World owns every scene object and runs the frame. One World is current at a time
// (the live one constructed last); engine services reach it through Current().
//
// One frame (Step), in this order:
//   1. a pending scene load; 2. input systems; 3. physics and its trigger notices;
//   4. Start of the components enabled before this frame; 5. Update; 6. routines;
//   7. tweens and animators; 8. LateUpdate; 9. late systems; 10. the main-thread queue (what
//   other threads posted); 11. end-of-frame actions; 12. the destruction of everything destroyed
//   during the frame.
// Physics comes before Start, so a trigger notice can reach a component before its Start on its
// first frame. End-of-frame actions still see what was destroyed during the frame, and what they
// destroy goes in the same frame.

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scenes.h"
#include "engine/core/SlotList.h"
#include "engine/core/Time.h"

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

// The steps of a frame in which engine systems run, in frame order.
enum class FramePhase {
    Input,   // input events, completed asset loads
    Physics, // physics step and trigger contacts
    Animate, // tweens and animators, after routines
    Late,    // late work: main-thread continuations of worker tasks
};

// An engine service that lives in a World and runs in some phases of each frame
// (physics world, tween runner, input state...). Created on first use by World::System<T>().
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void Step(FramePhase /*phase*/) {}
    // Called once when the World is being torn down, after every object is gone.
    virtual void Shutdown() {}
};

namespace detail {
// A small number for each system type, given when the type is first asked for: a World finds its
// systems by it without hashing a type name (renderers and bodies ask at every enable and disable).
std::size_t NextSystemTypeId();
template <class T>
std::size_t SystemTypeId()
{
    static const std::size_t id = NextSystemTypeId();
    return id;
}
} // namespace detail

// Builds the contents of a template or a scene under `root`.
using ObjectBuilder = std::function<void(GameObject& root)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();

    // ---- the frame ----
    // Steps one frame of `unscaledSeconds` real seconds (cut to time().maximumDeltaTime).
    void Step(double unscaledSeconds);
    // Steps `count` frames of `seconds` each.
    void StepFrames(int count, double seconds);
    Time& time() { return _time; }
    const Time& time() const { return _time; }

    // ---- objects ----
    // Creates an object (under `parent`, or at the root). When `build` is given it runs first with
    // Awake deferred, so every component of the built hierarchy exists before any Awake runs.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr, const ObjectBuilder& build = {});
    // Marks the object and its children for destruction at the end of the frame.
    void Destroy(GameObject& object);
    // Removes one component at the end of the frame.
    void Destroy(Component& component);
    // Keeps a root object (and its children) when another scene is loaded.
    void KeepOnLoad(GameObject& object);
    bool IsKeptOnLoad(const GameObject& object) const;
    const std::vector<GameObject*>& RootObjects() const { return _roots.Items(); }
    std::size_t ObjectCount() const { return _owned.size(); }
    // Rises whenever objects are marked for destruction: a caller that saw the same count before
    // and after some work knows no object began being destroyed in between.
    std::uint64_t DestroyMarks() const { return _destroyMarks; }

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const
    {
        for (GameObject* root : _roots)
            if (root && !root->_pendingDestroy)
                if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    GameObject* FindObject(std::string_view name) const;

    // ---- systems ----
    template <class T>
    T& System()
    {
        if (T* found = FindSystem<T>()) return *found;
        auto sys = std::make_unique<T>(*this);
        T& ref = *sys;
        const std::size_t id = detail::SystemTypeId<T>();
        if (_systemById.size() <= id) _systemById.resize(id + 1, nullptr);
        _systemById[id] = &ref;
        _systems.push_back(std::move(sys));
        return ref;
    }
    template <class T>
    T* FindSystem() const
    {
        const std::size_t id = detail::SystemTypeId<T>();
        return id < _systemById.size() ? static_cast<T*>(_systemById[id]) : nullptr;
    }

    RoutineScheduler& Routines() { return _routines; }
    SceneManager& Scenes() { return _scenes; }

    // ---- app notices ----
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();
    // A request to end the app (the game's quit button); the loop reads it.
    void RequestQuit() { _quitRequested = true; }
    bool IsQuitRequested() const { return _quitRequested; }

    // Work to run once at the end of this frame's late step, on the main thread.
    void RunAtEndOfFrame(std::function<void()> action);

    // Destroys every object that is not kept on load, at once. Used by scene loading.
    void DestroySceneObjects();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class SceneManager;

    struct Bucket {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };

    GameObject& NewObject(std::string name, Transform* parent);
    void OnComponentAttached(Component& c);
    // Brings each component of the subtree in line with its object's activation (Awake, OnEnable, OnDisable).
    void RefreshActivation(GameObject& object);
    // `live`: the object is active in the hierarchy and not being destroyed, as known before any
    // handler of the walk ran; once a handler has switched, moved or destroyed anything it is
    // found again, so the walk never goes up the parents for every component.
    void RefreshSubtree(GameObject& object, bool live);
    void RefreshComponent(Component& c);
    void RefreshComponent(Component& c, bool live);
    static bool IsLive(const GameObject& object) { return object.ActiveInHierarchy() && !object._pendingDestroy; }
    // Rises with every change that can alter whether an object is live.
    std::uint64_t ActivationStamp() const { return _activationChanges + _destroyMarks; }
    void SetLifecycleEnabled(Component& c, bool enabled);
    void JoinFrame(Component& c);  // a switch-on's updates and Start, where it has any
    void LeaveFrame(Component& c); // a switch-off's updates
    void AddToUpdates(Component& c);
    void RemoveFromUpdates(Component& c);
    void CompactBuckets();
    void CollectSubtree(GameObject& object);
    void StartPending(std::vector<Ref<Component>>& pending);
    void UpdateComponents(bool late);
    void RunSystems(FramePhase phase);
    void FlushDestroyed();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& c);
    void AddRoot(GameObject& object);
    void RemoveRoot(GameObject& object);
    void DetachRoot(GameObject& object);
    template <class F>
    void ForEachEnabledComponent(F&& f);

    Time _time;
    SlotList<GameObject*, &GameObject::_rootSlot> _roots; // root order carries no meaning
    SlotList<std::unique_ptr<GameObject>, &GameObject::_ownSlot> _owned; // every object
    std::map<int, Bucket> _buckets; // by execution order
    // Each list handed to a pass is refilled meanwhile from its spare, and the pass's storage is
    // the next spare: a frame that starts, destroys and runs end-of-frame work allocates nothing.
    std::vector<Ref<Component>> _pendingStart, _spareStart; // a destroyed one is skipped, never searched for
    std::vector<Ref<GameObject>> _pendingDestroy, _spareDestroy;
    std::uint64_t _destroyMarks = 0;
    std::uint64_t _activationChanges = 0; // active switches flipped and parents changed
    std::vector<Ref<Component>> _pendingComponentDestroy, _spareComponentDestroy;
    std::vector<std::function<void()>> _endOfFrame, _spareEndOfFrame;
    std::vector<std::unique_ptr<WorldSystem>> _systems; // in order of creation, the order they step in
    std::vector<WorldSystem*> _systemById;               // by detail::SystemTypeId, null where none
    RoutineScheduler _routines{_time};
    SceneManager _scenes{*this};
    int _buildDepth = 0;
    std::vector<GameObject*> _built, _spareBuilt;
    std::vector<Transform*> _activationChildren; // RefreshActivation's snapshots, nested calls stacked
    std::vector<GameObject*> _markStack;         // Destroy's walk of a subtree
    std::vector<Ref<GameObject>> _dyingSubtrees; // DestroyNow's subtrees, nested calls stacked
    bool _quitRequested = false;
    bool _tearingDown = false;
};

} // namespace engine
