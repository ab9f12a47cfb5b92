#pragma once
// Internal to engine/assets: the state that one operation shares between its handles and the
// registry that runs it. Game code uses the handles only.

#include "engine/assets/AssetHandle.h"
#include "engine/core/Math.h"
#include "engine/core/SlotList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

namespace detail {

enum class AssetOpKind { Load, Instantiate };

struct AssetOperation {
    Assets* owner = nullptr; // the registry; null once its World is gone
    AssetOpKind kind = AssetOpKind::Load;
    AssetKey key;
    AssetStatus status = AssetStatus::Pending;
    bool released = false;
    std::string error;
    Template loaded;          // the template, once loaded (both kinds)
    Ref<GameObject> instance; // the object made by an instantiation

    // What an instantiation was asked for.
    bool keepTemplatePose = true; // false: place the root at position and rotation (world space)
    Vector3 position;
    Quaternion rotation;
    bool hasParent = false;
    Ref<GameObject> parent;

    std::int64_t dueFrame = 0;           // the frame in whose input phase it completes
    std::size_t openSlot = NoSlot;       // index in the registry's list of unreleased operations
    std::vector<std::function<void()>> completed; // completion handlers, run once on the main thread
};

} // namespace detail

} // namespace engine
