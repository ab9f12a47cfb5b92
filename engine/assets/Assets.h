#pragma once
// The asset registry of one World: asynchronous template loads and instantiations by key,
// synchronous copies of loaded templates, and the accounting of handles.
//
//   InstantiateHandle h = world.System<Assets>().InstantiateAsync(key, pos, rot, &squadRoot);
//   co_await WaitFor(h);
//   if (h.Succeeded()) Use(*h.Result());
//   ...
//   h.Release(); // destroys the object
//
// Operations complete during the input phase of the frame after the request, so a routine
// waiting for one resumes in that frame; SetCompleteInsideCall makes them complete inside the
// request instead. Templates come from the process-wide TemplateLibrary, looked up when the
// operation completes. An empty or unknown key fails the operation (with an error that names
// the key, also logged); it never throws.

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AssetKey.h"
#include "engine/assets/Template.h"
#include "engine/core/SlotList.h"
#include "engine/core/World.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Assets final : public WorldSystem {
public:
    explicit Assets(World& world);
    ~Assets() override;
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // ---- asynchronous operations (each handle must be released) ----
    LoadHandle LoadTemplateAsync(const AssetKey& key);
    // Under `parent` (nullptr: at the root), keeping the template's own local pose.
    InstantiateHandle InstantiateAsync(const AssetKey& key, Transform* parent = nullptr);
    // Under `parent` (nullptr: at the root), its root at this world position and rotation.
    InstantiateHandle InstantiateAsync(const AssetKey& key, Vector3 position, Quaternion rotation,
                                       Transform* parent = nullptr);
    // A parent destroyed before the instantiation completes fails it; no object is made.

    // ---- synchronous copies of a loaded template (not tracked by handles) ----
    // Awake runs once the whole hierarchy is built, with the root already at its pose. The
    // empty template makes nothing (an error is logged) and gives nullptr.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

    // Releases the instantiation handle that made `instance`, which destroys it. False (and
    // nothing done) when no unreleased handle of this registry made it.
    bool ReleaseInstance(GameObject& instance);

    // ---- completion timing ----
    // true: operations complete inside the call that asks for them. Default false (next frame).
    void SetCompleteInsideCall(bool inside) { _completeInsideCall = inside; }
    bool CompletesInsideCall() const { return _completeInsideCall; }
    // Operations on `key` complete `frames` frames after the request, in that frame's input
    // phase, whatever SetCompleteInsideCall says (late arrivals). 0 or less restores the default.
    void SetLoadDelayFrames(const AssetKey& key, int frames);
    int LoadDelayFrames(const AssetKey& key) const; // 0 when none is set

    // ---- accounting ----
    std::size_t OutstandingHandles() const { return _open.size(); } // given out and not yet released
    std::size_t OutstandingHandles(const AssetKey& key) const;
    std::map<std::string, std::size_t> OutstandingByKey() const;     // key text -> unreleased handles
    std::size_t PendingOperations() const { return _pending.size(); } // not completed nor released

    // ---- World hooks ----
    void Step(FramePhase phase) override; // completes due operations in FramePhase::Input
    void Shutdown() override;             // reports handles never released and detaches them

private:
    friend class AssetHandle;
    using OpPtr = std::shared_ptr<detail::AssetOperation>;

    OpPtr Begin(detail::AssetOpKind kind, const AssetKey& key);
    void Schedule(const OpPtr& op);
    void Complete(const OpPtr& op);
    void Fail(detail::AssetOperation& op, std::string error);
    GameObject* Build(const Template& t, bool keepTemplatePose, Vector3 position, Quaternion rotation,
                      Transform* parent);
    void Release(const std::shared_ptr<detail::AssetOperation>& op);
    void Forget(detail::AssetOperation& op);
    void Detach();
    static std::size_t& OpenSlot(detail::AssetOperation& op);

    World& _world;
    bool _completeInsideCall = false;
    std::unordered_map<AssetKey, int, AssetKeyHash> _delays;
    SlotList<OpPtr, &Assets::OpenSlot> _open; // every unreleased operation
    std::vector<OpPtr> _pending; // in flight, in request order
    std::unordered_map<const GameObject*, OpPtr> _byInstance;
};

} // namespace engine
