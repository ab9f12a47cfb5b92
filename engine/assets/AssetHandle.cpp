/*
 * Forwards what a handle reports and does to the operation its copies share. Release goes through
 * the registry while that exists and tidies up alone afterwards. Completion handlers wait in the
 * operation, or run at once when it is already done.
 */
#include "engine/assets/AssetHandle.h"

#include "engine/assets/AssetOperation.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"

#include <utility>

namespace engine {

AssetHandle::AssetHandle(std::shared_ptr<detail::AssetOperation> op) : _op(std::move(op)) {}
LoadHandle::LoadHandle(std::shared_ptr<detail::AssetOperation> op) : AssetHandle(std::move(op)) {}
InstantiateHandle::InstantiateHandle(std::shared_ptr<detail::AssetOperation> op) : AssetHandle(std::move(op)) {}

bool AssetHandle::IsValid() const { return _op && !_op->released; }

AssetStatus AssetHandle::Status() const { return _op ? _op->status : AssetStatus::None; }

bool AssetHandle::IsDone() const { return !_op || _op->released || _op->status != AssetStatus::Pending; }

const std::string& AssetHandle::Error() const
{
    // Gives the returned reference something lasting to refer to when the handle is empty.
    static const std::string none;
    return _op ? _op->error : none;
}

const AssetKey& AssetHandle::Key() const
{
    static const AssetKey none;
    return _op ? _op->key : none;
}

void AssetHandle::Release()
{
    if (!_op) {
        Log::Warning("AssetHandle: Release called on an empty handle; ignored");
        return;
    }
    if (_op->released) {
        Log::Warning("AssetHandle: the handle for \"" + _op->key.key + "\" was already released; ignored");
        return;
    }
    // The registry clears this pointer when it detaches, so a handle may outlive its World.
    if (_op->owner) {
        _op->owner->Release(_op);
        return;
    }
    // Its World is gone, and with it anything the operation made.
    _op->released = true;
    // Frees whatever the handlers captured; they will not run any more.
    _op->completed.clear();
    _op->instance.Reset();
}

void AssetHandle::ClearCompletedHandlers()
{
    if (_op) _op->completed.clear();
}

void AssetHandle::AddCompletedHandler(std::function<void()> handler)
{
    if (!_op || _op->released || !handler) return;
    // Failure counts as done too, so a handler has to look at the status.
    if (_op->status != AssetStatus::Pending) {
        handler();
        return;
    }
    _op->completed.push_back(std::move(handler));
}

Template LoadHandle::Result() const
{
    // The status test matters because a released or failed operation must give an empty template.
    return IsValid() && _op->status == AssetStatus::Succeeded ? _op->loaded : Template();
}

void LoadHandle::OnCompleted(CompletedHandler handler)
{
    if (!handler) return;
    // A weak reference: the operation must not own a handler that owns the operation.
    std::weak_ptr<detail::AssetOperation> weak = _op;
    AddCompletedHandler([weak, handler = std::move(handler)] {
        // The lock keeps the operation alive during the call, even if the handler drops the last
        // other handle.
        if (auto op = weak.lock()) handler(LoadHandle(op));
    });
}

// Null while pending, after a failure, after a release and once the object is gone.
GameObject* InstantiateHandle::Result() const { return IsValid() ? _op->instance.Get() : nullptr; }

void InstantiateHandle::OnCompleted(CompletedHandler handler)
{
    if (!handler) return;
    std::weak_ptr<detail::AssetOperation> weak = _op;
    AddCompletedHandler([weak, handler = std::move(handler)] {
        if (auto op = weak.lock()) handler(InstantiateHandle(op));
    });
}

} // namespace engine
