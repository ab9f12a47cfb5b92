#pragma once
// Handles of asynchronous template loads and instantiations made by engine::Assets.
//
// A handle is a small copyable value; copies share one operation and compare equal. Every
// handle the registry gives out must be released once by its owner (any copy may do it):
// releasing a load frees it, releasing an instantiation also destroys the object it made, or
// makes sure it is never made when it is still in flight. A routine waits for one with
// `co_await WaitFor(handle)`; a released handle counts as done, so such a wait always ends.

#include "engine/assets/AssetKey.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Assets;

enum class AssetStatus {
    None,      // an empty handle: nothing was asked
    Pending,   // in flight
    Succeeded, // completed with its template or object
    Failed,    // completed without one; Error() says why
};

namespace detail {
struct AssetOperation; // the shared state (engine/assets/AssetOperation.h)
enum class AssetOpKind;
} // namespace detail

// What both kinds of handle report.
class AssetHandle {
public:
    AssetHandle() = default;

    bool IsValid() const;             // given out by the registry and not yet released
    bool IsDone() const;              // completed, or released; an empty handle is done
    AssetStatus Status() const;       // None for an empty handle
    bool Succeeded() const { return Status() == AssetStatus::Succeeded; }
    const std::string& Error() const; // why it failed; empty unless Failed
    const AssetKey& Key() const;      // the key that was asked for

    // Gives the handle back (see the top of this file). A second release, or releasing an empty
    // handle, is a programmer error: it logs a warning and does nothing.
    void Release();
    // Drops every completion handler that was added and has not run yet.
    void ClearCompletedHandlers();

    bool operator==(const AssetHandle& o) const { return _op == o._op; } // the same operation
    std::size_t Hash() const { return std::hash<const void*>{}(_op.get()); }

protected:
    explicit AssetHandle(std::shared_ptr<detail::AssetOperation> op);
    // Runs `handler` once the operation is done: at once when it already is, never after a release.
    void AddCompletedHandler(std::function<void()> handler);
    std::shared_ptr<detail::AssetOperation> _op;
};

// A template load.
class LoadHandle : public AssetHandle {
public:
    using CompletedHandler = std::function<void(const LoadHandle&)>;

    LoadHandle() = default;
    // The loaded template when the load succeeded and the handle is not released; else empty.
    // A copy of it stays usable after the release.
    Template Result() const;
    // Called on the main thread when the load completes (at once when it already has).
    void OnCompleted(CompletedHandler handler);

private:
    friend class Assets;
    explicit LoadHandle(std::shared_ptr<detail::AssetOperation> op);
};

// An instantiation: a template loaded and copied into the World.
class InstantiateHandle : public AssetHandle {
public:
    using CompletedHandler = std::function<void(const InstantiateHandle&)>;

    InstantiateHandle() = default;
    // The object made, while it lives and the handle is not released; else nullptr. Hold
    // ResultRef() (not the pointer) across frames.
    GameObject* Result() const;
    Ref<GameObject> ResultRef() const { return Result(); }
    // Called on the main thread when the instantiation completes (at once when it already has).
    void OnCompleted(CompletedHandler handler);

private:
    friend class Assets;
    explicit InstantiateHandle(std::shared_ptr<detail::AssetOperation> op);
};

struct AssetHandleHash {
    std::size_t operator()(const AssetHandle& h) const { return h.Hash(); }
};

} // namespace engine
