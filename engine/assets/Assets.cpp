/*
 * Turns requests for templates and objects into operations that complete in a later input phase,
 * or inside the call when that is switched on. An operation stays in the open list until it is
 * released or the registry detaches, and also in the pending list while it waits. Schedule picks
 * the frame, Step collects what is due, and Complete finds the template, builds the object and
 * runs the handlers. Release undoes this at any stage, and Detach cuts the remaining handles loose
 * at teardown.
 */
#include "engine/assets/Assets.h"

#include "engine/assets/AssetOperation.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <utility>

namespace engine {

// ---- registry ----

Assets::Assets(World& world) : _world(world) {}

// Harmless after Shutdown, which leaves the lists empty.
Assets::~Assets() { Detach(); }

Assets::OpPtr Assets::Begin(detail::AssetOpKind kind, const AssetKey& key)
{
    auto op = std::make_shared<detail::AssetOperation>();
    op->owner = this;
    op->kind = kind;
    op->key = key;
    _open.Add(op);
    return op;
}

void Assets::Schedule(const OpPtr& op)
{
    const int delay = LoadDelayFrames(op->key);
    // Completing here means the caller's handle is already done when it is returned, so handlers
    // added to it run at once.
    if (delay <= 0 && _completeInsideCall) {
        Complete(op);
        return;
    }
    // At least one frame ahead: asked for in frame 100, a delay of 0 or 1 is due in frame 101 and
    // a delay of 3 in frame 103.
    op->dueFrame = _world.time().frameCount + std::max(1, delay);
    _pending.push_back(op);
}

LoadHandle Assets::LoadTemplateAsync(const AssetKey& key)
{
    OpPtr op = Begin(detail::AssetOpKind::Load, key);
    Schedule(op);
    return LoadHandle(op);
}

InstantiateHandle Assets::InstantiateAsync(const AssetKey& key, Transform* parent)
{
    OpPtr op = Begin(detail::AssetOpKind::Instantiate, key);
    op->keepTemplatePose = true;
    // Remembered apart from the reference, so Complete can tell a parent that died from none being
    // asked for.
    op->hasParent = parent != nullptr;
    if (parent) op->parent = &parent->gameObject();
    // Must come after all request fields are set, because Schedule may complete the operation
    // before it returns.
    Schedule(op);
    return InstantiateHandle(op);
}

InstantiateHandle Assets::InstantiateAsync(const AssetKey& key, Vector3 position, Quaternion rotation,
                                           Transform* parent)
{
    OpPtr op = Begin(detail::AssetOpKind::Instantiate, key);
    op->keepTemplatePose = false;
    op->position = position;
    op->rotation = rotation;
    op->hasParent = parent != nullptr;
    if (parent) op->parent = &parent->gameObject();
    Schedule(op);
    return InstantiateHandle(op);
}

GameObject* Assets::Instantiate(const Template& t, Transform* parent)
{
    return Build(t, true, Vector3(), Quaternion(), parent);
}

GameObject* Assets::Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent)
{
    return Build(t, false, position, rotation, parent);
}

GameObject* Assets::Build(const Template& t, bool keepTemplatePose, Vector3 position, Quaternion rotation,
                          Transform* parent)
{
    if (!t) {
        Log::Error("Assets: cannot instantiate the empty template");
        return nullptr;
    }
    // The pose is set inside the build, so every Awake already sees the object where it stands.
    const ObjectBuilder build = [&t, keepTemplatePose, position, rotation](GameObject& root) {
        // The template's builder runs first, so a pose given by the caller overrides the one it
        // set.
        if (t.Builder()) t.Builder()(root);
        if (!keepTemplatePose) root.transform().SetPositionAndRotation(position, rotation);
    };
    return &_world.CreateObject(t.Name(), parent, build);
}

void Assets::Fail(detail::AssetOperation& op, std::string error)
{
    op.status = AssetStatus::Failed;
    op.error = std::move(error);
    Log::Error(op.error);
}

void Assets::Complete(const OpPtr& op)
{
    // Step has already moved the due operations out of the pending list, so Release cannot remove
    // them from there. When a handler releases one that is due later in the same batch, this test
    // stops it from being built.
    if (op->released || op->status != AssetStatus::Pending) return;
    const bool load = op->kind == detail::AssetOpKind::Load;
    const std::string what = std::string("Assets: cannot ") + (load ? "load" : "instantiate") + " \"" + op->key.key + "\": ";
    // Looked up on completion, not on request, so a template registered in the meantime is found.
    const Template t = op->key.IsValid() ? TemplateLibrary::Find(op->key) : Template();
    GameObject* parent = op->hasParent ? op->parent.Get() : nullptr;
    if (!op->key.IsValid()) {
        Fail(*op, what + "the asset key is empty");
    } else if (!t) {
        Fail(*op, what + "no template is registered under that key");
    } else if (!load && op->hasParent && (!parent || parent->IsBeingDestroyed())) {
        Fail(*op, what + "its parent was destroyed before it arrived");
    } else {
        op->loaded = t;
        if (!load) {
            GameObject* made = Build(t, op->keepTemplatePose, op->position, op->rotation,
                                     parent ? &parent->transform() : nullptr);
            op->instance = made;
            // Lets ReleaseInstance get from the object to its operation. The assignment replaces a
            // stale entry left by a destroyed object at the same address.
            _byInstance[made] = op;
        }
        // Set before the handlers run, so Result already works inside them.
        op->status = AssetStatus::Succeeded;
    }
    // A handler may release this or any other handle, or ask for more work.
    auto handlers = std::move(op->completed);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Handlers added
    // from now on run at once, as the status is no longer Pending.
    op->completed.clear();
    for (auto& handler : handlers) {
        // Once a handler has released the operation, the remaining ones are dropped.
        if (op->released) break;
        handler();
    }
}

void Assets::Step(FramePhase phase)
{
    if (phase != FramePhase::Input || _pending.empty()) return;
    const std::int64_t now = _world.time().frameCount;
    // Take the due operations out first: completing one may add or release others.
    std::vector<OpPtr> due;
    // Closes the gaps in place and keeps the request order. At frame 7, due frames 5, 9, 7 put 5
    // and 7 into due and move 9 to the front, leaving a size of 1.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _pending.size(); ++i) {
        if (_pending[i]->dueFrame <= now)
            due.push_back(std::move(_pending[i]));
        else
            _pending[kept++] = std::move(_pending[i]);
    }
    _pending.resize(kept);
    for (const OpPtr& op : due) Complete(op);
}

void Assets::Release(const std::shared_ptr<detail::AssetOperation>& opRef)
{
    const OpPtr op = opRef; // the caller's reference may live in one of the lists edited below
    if (op->released) {
        Log::Warning("AssetHandle: the handle for \"" + op->key.key + "\" was already released; ignored");
        return;
    }
    // Set before the object is destroyed, so a release made from code which that triggers is
    // refused rather than repeated.
    op->released = true;
    op->completed.clear();
    if (op->status == AssetStatus::Pending) {
        // Still in flight: taking it off the list means its object is never made, and the failed
        // status stops it from reading as pending.
        std::erase(_pending, op);
        op->status = AssetStatus::Failed;
        op->error = "released before it completed";
    }
    if (GameObject* made = op->instance.Get())
        if (!made->IsBeingDestroyed()) _world.Destroy(*made);
    // Comes last, because it resets the instance reference needed above.
    Forget(*op);
}

void Assets::Forget(detail::AssetOperation& op)
{
    if (GameObject* raw = op.instance.Raw()) {
        auto it = _byInstance.find(raw);
        // If the address was reused, the entry belongs to a newer operation and must stay.
        if (it != _byInstance.end() && it->second.get() == &op) _byInstance.erase(it);
    }
    op.instance.Reset();
    // May drop the list's reference to op; the copy held in Release keeps it alive until then.
    _open.Remove(op);
}

// The open list stores each operation's index in the operation itself.
std::size_t& Assets::OpenSlot(detail::AssetOperation& op) { return op.openSlot; }

bool Assets::ReleaseInstance(GameObject& instance)
{
    auto it = _byInstance.find(&instance);
    if (it == _byInstance.end()) return false;
    // Copied, because Release erases the map entry that the iterator points to.
    const OpPtr op = it->second;
    // The entry may be stale: another object can live at the address of a destroyed one.
    if (op->released || !(op->instance == Ref<GameObject>(&instance))) return false;
    Release(op);
    return true;
}

void Assets::SetLoadDelayFrames(const AssetKey& key, int frames)
{
    // No entry means no delay, so zero and negative counts are not stored.
    if (frames <= 0)
        _delays.erase(key);
    else
        _delays[key] = frames;
}

int Assets::LoadDelayFrames(const AssetKey& key) const
{
    auto it = _delays.find(key);
    return it == _delays.end() ? 0 : it->second;
}

std::size_t Assets::OutstandingHandles(const AssetKey& key) const
{
    // Released operations have left the open list, so what is counted is still owed a release,
    // whether pending, succeeded or failed.
    return static_cast<std::size_t>(
        std::count_if(_open.begin(), _open.end(), [&key](const OpPtr& op) { return op->key == key; }));
}

std::map<std::string, std::size_t> Assets::OutstandingByKey() const
{
    std::map<std::string, std::size_t> counts;
    for (const OpPtr& op : _open) counts[op->key.key] += 1;
    return counts;
}

void Assets::Shutdown()
{
    // Reported before Detach, which empties the list the counts come from. The ordered map lists
    // the keys alphabetically.
    if (!_open.empty()) {
        std::string text = "Assets: " + std::to_string(_open.size()) + " handle(s) never released:";
        for (const auto& [key, count] : OutstandingByKey())
            text += " \"" + key + "\" x" + std::to_string(count);
        Log::Warning(text);
    }
    Detach();
}

void Assets::Detach()
{
    for (const OpPtr& op : _open) {
        // From here AssetHandle::Release takes its own path and no longer calls into the registry.
        op->owner = nullptr;
        op->completed.clear();
        if (op->status == AssetStatus::Pending) {
            // Ends the pending state so that IsDone turns true; the handlers were dropped above
            // and are not told.
            op->status = AssetStatus::Failed;
            op->error = "its World was torn down before it completed";
        }
    }
    _open.Clear();
    _pending.clear();
    _byInstance.clear();
}

} // namespace engine
