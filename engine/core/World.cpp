#include "engine/core/World.h"

#include "engine/platform/MainThread.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {
namespace {
// Live worlds in order of construction; the last one is current.
std::vector<World*>& LiveWorlds()
{
    static std::vector<World*> worlds;
    return worlds;
}

// The items of `list` for a pass that may add to it: `list` goes on with the spare's storage.
template <class T>
std::vector<T> TakeForPass(std::vector<T>& list, std::vector<T>& spare)
{
    std::vector<T> taken = std::move(list);
    list = std::move(spare);
    list.clear();
    return taken;
}

// The pass's storage, kept as the next spare (a nested pass may have taken the spare meanwhile).
template <class T>
void KeepAsSpare(std::vector<T>& taken, std::vector<T>& spare)
{
    taken.clear();
    if (taken.capacity() > spare.capacity()) spare = std::move(taken);
}

// A bucket is compacted once this share of it is holes: a pooled object leaving every frame
// costs one slot, not a pass over every component.
constexpr std::size_t HoleShareToCompact = 4; // one in four
} // namespace

std::size_t detail::NextSystemTypeId()
{
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

World::World() { LiveWorlds().push_back(this); }

World::~World()
{
    _tearingDown = true;
    // Objects go first: their OnDisable and OnDestroy may still talk to the systems.
    while (!_roots.empty()) {
        // OnDestroy handlers may destroy other roots at once while we tear down.
        std::vector<Ref<GameObject>> roots(_roots.begin(), _roots.end());
        for (const Ref<GameObject>& root : roots)
            if (GameObject* live = root.Get()) DestroyNow(*live);
    }
    _routines.Clear();
    for (auto& sys : _systems) sys->Shutdown();
    _systemById.clear(); // a system's destructor finds no system, not one being destroyed
    _systems.clear();
    std::erase(LiveWorlds(), this);
    // Without a World no routine runs, so the recycled frames would only outlive the session.
    if (LiveWorlds().empty()) detail::ReleaseCachedRoutineFrames();
}

World* World::Current() { return LiveWorlds().empty() ? nullptr : LiveWorlds().back(); }

// One frame, in the order the game relies on. Destruction is flushed last: anything that
// destroys during the frame may still expect the object to be there until the frame is over.
void World::Step(double unscaledSeconds)
{
    const double real = std::max(0.0, unscaledSeconds);
    _time.unscaledDeltaTime = static_cast<float>(real);
    _time.deltaTime = static_cast<float>(std::min(real, static_cast<double>(_time.maximumDeltaTime))) * _time.timeScale;
    _time.time += _time.deltaTime;
    _time.realtimeSinceStartup += real;
    _time.frameCount += 1;

    _scenes.ProcessPendingLoad();
    // From here on a scene load would destroy what the frame is still running: it waits for the next frame.
    const SceneManager::FrameScope frame(_scenes);
    // Only what was enabled before this frame starts and updates in it.
    std::vector<Ref<Component>> toStart = TakeForPass(_pendingStart, _spareStart);
    RunSystems(FramePhase::Input);
    RunSystems(FramePhase::Physics);
    StartPending(toStart);
    KeepAsSpare(toStart, _spareStart);
    UpdateComponents(false);
    _routines.Step();
    RunSystems(FramePhase::Animate);
    UpdateComponents(true);
    RunSystems(FramePhase::Late);
    // Other threads' results join after the frame's own work has settled: what they destroy goes with
    // this frame's flush, what they create starts next frame, like anything else made late.
    MainThreadQueue::Main().Drain();
    std::vector<std::function<void()>> endOfFrame = TakeForPass(_endOfFrame, _spareEndOfFrame);
    for (auto& action : endOfFrame) action();
    KeepAsSpare(endOfFrame, _spareEndOfFrame);
    FlushDestroyed();
}

void World::StepFrames(int count, double seconds)
{
    for (int i = 0; i < count; ++i) Step(seconds);
}

void World::RunAtEndOfFrame(std::function<void()> action) { _endOfFrame.push_back(std::move(action)); }

// ---- objects ----

GameObject& World::NewObject(std::string name, Transform* parent)
{
    std::unique_ptr<GameObject> owned(new GameObject(*this, std::move(name)));
    GameObject& o = *owned;
    _owned.Add(std::move(owned));
    if (parent) {
        o._transform._parent = parent;
        parent->_children.push_back(&o._transform);
        parent->gameObject().HierarchyChanged();
        if (parent->gameObject()._pendingDestroy) {
            o._pendingDestroy = true;
            _destroyMarks += 1;
        }
    } else {
        AddRoot(o);
    }
    return o;
}

GameObject& World::CreateObject(std::string name, Transform* parent, const ObjectBuilder& build)
{
    ++_buildDepth;
    GameObject& o = NewObject(std::move(name), parent);
    _built.push_back(&o);
    if (build) build(o);
    if (--_buildDepth == 0) {
        // Awake every component of what was built only now that all of it exists.
        std::vector<GameObject*> built = TakeForPass(_built, _spareBuilt);
        for (GameObject* b : built) RefreshActivation(*b);
        KeepAsSpare(built, _spareBuilt);
    }
    return o;
}

void World::OnComponentAttached(Component& c)
{
    if (_buildDepth == 0) RefreshComponent(c);
}

void World::RefreshActivation(GameObject& o)
{
    if (_buildDepth > 0) return;
    RefreshSubtree(o, IsLive(o));
}

// The flip of one component, kept small enough to sit in the walk's loop: a pooled object's
// components are all switched at once, and most of them neither update nor wait for a Start.
void World::SetLifecycleEnabled(Component& c, bool enabled)
{
    if (c._lifecycleEnabled == enabled) return;
    c._lifecycleEnabled = enabled;
    if (enabled) {
        if (!(c._updateEmpty && c._lateUpdateEmpty) || !c._started) JoinFrame(c);
        c.OnEnable();
    } else {
        if (c._updateSlot != NoSlot) LeaveFrame(c);
        if (c._routinesStarted) _routines.StopAllOwnedBy(c);
        c.OnDisable();
    }
}

// Out of the flip's line, so that its common case keeps few registers.
[[gnu::noinline]] void World::JoinFrame(Component& c)
{
    AddToUpdates(c);
    if (!c._started && !c._pendingStart) {
        c._pendingStart = true;
        _pendingStart.emplace_back(&c);
    }
}

[[gnu::noinline]] void World::LeaveFrame(Component& c) { RemoveFromUpdates(c); }

void World::RefreshSubtree(GameObject& o, bool live)
{
    std::uint64_t stamp = ActivationStamp();
    // By index: a handler may add components.
    for (std::size_t i = 0; i < o._components.size(); ++i) {
        if (ActivationStamp() != stamp) {
            stamp = ActivationStamp();
            live = IsLive(o);
        }
        Component& c = *o._components[i];
        if (c._awoken) SetLifecycleEnabled(c, live && c._enabledSelf);
        else RefreshComponent(c, live);
    }
    if (o._transform._children.empty()) return;
    // A handler may reparent, so the children are walked as they were, from a snapshot on a
    // stack that keeps its storage: activating pooled objects allocates nothing.
    const std::size_t first = _activationChildren.size();
    _activationChildren.insert(_activationChildren.end(), o._transform._children.begin(), o._transform._children.end());
    const std::size_t end = _activationChildren.size();
    for (std::size_t i = first; i < end; ++i) {
        Transform* child = _activationChildren[i];
        if (child->_parent != &o._transform) continue;
        GameObject& c = child->gameObject();
        if (ActivationStamp() != stamp) {
            stamp = ActivationStamp();
            live = IsLive(o);
        }
        RefreshSubtree(c, live && c._activeSelf && !c._pendingDestroy);
    }
    _activationChildren.resize(first);
}

void World::RefreshComponent(Component& c)
{
    if (_buildDepth > 0) return;
    RefreshComponent(c, IsLive(c.gameObject()));
}

void World::RefreshComponent(Component& c, bool live)
{
    if (!c._awoken) {
        if (!live) return;
        const std::uint64_t stamp = ActivationStamp();
        c._awoken = true;
        c.Awake();
        if (ActivationStamp() != stamp) live = IsLive(c.gameObject());
    }
    SetLifecycleEnabled(c, live && c._enabledSelf);
}

void World::AddToUpdates(Component& c)
{
    if (c._updateEmpty && c._lateUpdateEmpty) return;
    const int order = c.ExecutionOrder();
    Bucket& b = _buckets[order];
    c._updateBucket = order;
    c._updateSlot = b.items.size();
    b.items.push_back(&c);
}

void World::RemoveFromUpdates(Component& c)
{
    if (c._updateSlot == NoSlot) return;
    Bucket& b = _buckets[c._updateBucket];
    b.items[c._updateSlot] = nullptr;
    b.holes += 1;
    c._updateSlot = NoSlot;
}

void World::CompactBuckets()
{
    for (auto& [order, b] : _buckets) {
        if (b.holes == 0 || b.holes * HoleShareToCompact < b.items.size()) continue;
        std::size_t w = 0;
        for (Component* c : b.items)
            if (c) {
                c->_updateSlot = w;
                b.items[w++] = c;
            }
        b.items.resize(w);
        b.holes = 0;
    }
}

void World::StartPending(std::vector<Ref<Component>>& pending)
{
    std::erase_if(pending, [](const Ref<Component>& c) { return !c; });
    const auto earlier = [](const Ref<Component>& a, const Ref<Component>& b) {
        return a.Raw()->ExecutionOrder() < b.Raw()->ExecutionOrder();
    };
    // Mostly in order already; the stable sort would take a buffer from the heap even then.
    if (!std::is_sorted(pending.begin(), pending.end(), earlier)) std::stable_sort(pending.begin(), pending.end(), earlier);
    for (const Ref<Component>& ref : pending) {
        Component* c = ref.Get(); // a Start may have destroyed it, during a teardown
        if (!c) continue;
        c->_pendingStart = false;
        // A component disabled before its start starts on its next enabling.
        if (c->_started || !c->_lifecycleEnabled) continue;
        c->_started = true;
        c->Start();
    }
}

void World::UpdateComponents(bool late)
{
    for (auto& [order, b] : _buckets) {
        // Components enabled during this pass take their first update next frame.
        const std::size_t count = b.items.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = b.items[i];
            if (!c || !c->_started || !c->_lifecycleEnabled) continue;
            if (late) {
                if (!c->_lateUpdateEmpty) c->LateUpdate();
            } else if (!c->_updateEmpty) {
                c->Update();
            }
            // Destruction waits for the end of the frame, so `c` outlives its own call.
            if (c->_updateEmpty && c->_lateUpdateEmpty) RemoveFromUpdates(*c);
        }
    }
    CompactBuckets();
}

void World::RunSystems(FramePhase phase)
{
    // A system created during a phase joins from the next phase on.
    const std::size_t count = _systems.size();
    for (std::size_t i = 0; i < count; ++i) _systems[i]->Step(phase);
}

GameObject* World::FindObject(std::string_view name) const
{
    for (const auto& o : _owned)
        if (o->name == name && !o->_pendingDestroy) return o.get();
    return nullptr;
}

void World::KeepOnLoad(GameObject& object)
{
    // Only roots are kept; a child is moved to the root first, as it would be otherwise lost with its parent.
    if (object._transform._parent) object._transform.SetParent(nullptr, true);
    object._keepOnLoad = true;
}

bool World::IsKeptOnLoad(const GameObject& object) const
{
    const Transform* t = &object.transform();
    while (t->Parent()) t = t->Parent();
    return t->gameObject()._keepOnLoad;
}

void World::AddRoot(GameObject& object) { _roots.Add(&object); }

void World::RemoveRoot(GameObject& object)
{
    DetachRoot(object);
    object._keepOnLoad = false;
}

void World::DetachRoot(GameObject& object) { _roots.Remove(object); }

// ---- destruction ----

void World::Destroy(GameObject& object)
{
    if (object._pendingDestroy && object.transform().Parent() && object.transform().Parent()->gameObject()._pendingDestroy)
        return; // goes with its parent
    _destroyMarks += 1;
    _markStack.push_back(&object);
    while (!_markStack.empty()) {
        GameObject* o = _markStack.back();
        _markStack.pop_back();
        o->_pendingDestroy = true;
        for (Transform* c : o->_transform._children) _markStack.push_back(&c->gameObject());
    }
    _pendingDestroy.emplace_back(&object);
    if (_tearingDown) FlushDestroyed();
}

void World::Destroy(Component& component) { _pendingComponentDestroy.emplace_back(&component); }

void World::FlushDestroyed()
{
    // OnDestroy handlers may destroy more; keep going until nothing is left.
    while (!_pendingDestroy.empty() || !_pendingComponentDestroy.empty()) {
        std::vector<Ref<Component>> comps = TakeForPass(_pendingComponentDestroy, _spareComponentDestroy);
        for (const Ref<Component>& c : comps)
            if (Component* live = c.Get()) DestroyComponentNow(*live);
        KeepAsSpare(comps, _spareComponentDestroy);
        std::vector<Ref<GameObject>> objects = TakeForPass(_pendingDestroy, _spareDestroy);
        for (const Ref<GameObject>& o : objects)
            if (GameObject* live = o.Get()) DestroyNow(*live);
        KeepAsSpare(objects, _spareDestroy);
    }
}

void World::DestroyComponentNow(Component& c)
{
    GameObject& o = c.gameObject();
    SetLifecycleEnabled(c, false);
    _routines.StopAllOwnedBy(c);
    if (c._awoken) c.OnDestroy();
    RemoveFromUpdates(c);
    auto it = std::find_if(o._components.begin(), o._components.end(), [&c](const auto& p) { return p.get() == &c; });
    if (it != o._components.end()) {
        o._components.erase(it);
        o.ComponentsChanged();
    }
}

// Appends the subtree of `object` to _dyingSubtrees, children after their parents.
void World::CollectSubtree(GameObject& object)
{
    std::size_t i = _dyingSubtrees.size();
    _dyingSubtrees.emplace_back(&object);
    for (; i < _dyingSubtrees.size(); ++i)
        for (Transform* c : _dyingSubtrees[i].Raw()->_transform._children) _dyingSubtrees.emplace_back(&c->gameObject());
}

void World::DestroyNow(GameObject& object)
{
    // Handlers below may destroy at once (during a teardown), which stacks another subtree after
    // this one: the range is read by index, never by reference into the list.
    const std::size_t first = _dyingSubtrees.size();
    CollectSubtree(object);
    const std::size_t end = _dyingSubtrees.size();

    _destroyMarks += 1;
    if (Transform* parent = object._transform._parent) parent->gameObject().HierarchyChanged();
    for (std::size_t i = first; i < end; ++i) _dyingSubtrees[i].Raw()->_pendingDestroy = true;
    for (std::size_t i = first; i < end; ++i) {
        GameObject* o = _dyingSubtrees[i].Get();
        if (!o) continue;
        for (std::size_t k = 0; k < o->_components.size(); ++k) {
            Component& c = *o->_components[k];
            SetLifecycleEnabled(c, false);
            _routines.StopAllOwnedBy(c);
        }
    }
    for (std::size_t i = first; i < end; ++i) {
        GameObject* o = _dyingSubtrees[i].Get();
        if (!o) continue;
        for (std::size_t k = 0; k < o->_components.size(); ++k) {
            Component& c = *o->_components[k];
            if (c._awoken) {
                c._awoken = false;
                c.OnDestroy();
            }
        }
    }
    // Free children first so no parent pointer dangles while we go.
    for (std::size_t i = end; i-- > first;) {
        GameObject* o = _dyingSubtrees[i].Get();
        if (!o) continue;
        for (auto& c : o->_components) RemoveFromUpdates(*c);
        Transform& t = o->_transform;
        for (Transform* child : t._children) child->_parent = nullptr; // children already freed or moved
        if (t._parent) {
            // Children go last to first, so each is at the end of its parent's list: no search.
            auto& siblings = t._parent->_children;
            const auto at = std::find(siblings.rbegin(), siblings.rend(), &t);
            if (at != siblings.rend()) siblings.erase(std::next(at).base());
        } else
            DetachRoot(*o);
        _owned.Remove(*o); // frees the object
    }
    _dyingSubtrees.resize(first);
}

void World::DestroySceneObjects()
{
    const std::vector<GameObject*> roots = _roots.Items();
    for (GameObject* root : roots)
        if (!root->_keepOnLoad) Destroy(*root);
    FlushDestroyed();
}

// ---- app notices ----

template <class F>
void World::ForEachEnabledComponent(F&& f)
{
    std::vector<Ref<Component>> targets;
    for (const auto& o : _owned)
        for (const auto& c : o->_components)
            if (c->_lifecycleEnabled) targets.emplace_back(c.get());
    for (const auto& t : targets)
        if (Component* c = t.Get()) f(*c);
}

void World::SendApplicationPause(bool paused)
{
    ForEachEnabledComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void World::SendApplicationQuit()
{
    ForEachEnabledComponent([](Component& c) { c.OnApplicationQuit(); });
}

} // namespace engine
