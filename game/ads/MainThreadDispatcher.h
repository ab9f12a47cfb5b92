#pragma once
// The one road from the ads platform's threads to the ad manager's state. A callback only posts
// an action here; the live dispatcher runs at most MaxActionsPerFrame of them each frame, in
// posting order, on the main thread.
//
//   sdk callback thread:  MainThreadDispatcher::Enqueue([manager, ad] { manager->Apply(ad); });
//
// The queue is static: posting works from any thread and before any dispatcher exists; the
// actions wait until one is alive. A dispatcher stands in the game's first scene and survives
// scene loads; a second one destroys its own object at creation.

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Routine.h"
#include "engine/platform/Action.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace game {

class MainThreadDispatcher : public engine::Component {
public:
    static constexpr std::int32_t MaxActionsPerFrame = 8;

    // Appends `action` at the tail of the queue; any thread. An empty action keeps its place and
    // counts against a frame's budget, but is not run.
    static void Enqueue(engine::Action action);
    // Posts an action that, on the main thread, starts the routine made by `makeRoutine` on
    // Instance(). The routine is made there too: a routine frame must not be built off the main thread.
    static void Enqueue(std::function<engine::Routine()> makeRoutine);

    // The live dispatcher; else one found in the current World's scenes; else a new object named
    // "MainThreadDispatcher" carrying one. Main thread, with a current World.
    static MainThreadDispatcher* Instance();

    static std::size_t PendingCount(); // actions posted and not yet taken; any thread

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline engine::KeptInstance<MainThreadDispatcher> _instance;
};

} // namespace game
