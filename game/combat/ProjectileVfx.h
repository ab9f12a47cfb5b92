#pragma once
// The timer on every muzzle and impact effect template: shows the effect for a lifetime, then hands
// it back to whoever configured it (the effect pool). An effect whose object goes inactive while
// its lifetime runs (the gun it hangs under was put away) is handed back at once, so it never shows
// again when that gun comes back out. One destroyed with its parent is handed back as it goes, so
// its pool can let go of it.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

class ProjectileVfx : public engine::Component {
public:
    using ReleaseCallback = std::function<void(ProjectileVfx&)>;

    // Sets the pool key and how the effect hands itself back (nothing when empty). The key is
    // copied into the effect's own text, which keeps its storage from one use to the next.
    void Configure(std::string_view key, ReleaseCallback releaseCallback);
    // Shows the effect and, for a lifetime above 0 game seconds, hands it back once that has
    // passed; 0 or less shows it until someone else takes it away. An effect that cannot be shown
    // (its object inactive in the scene) is handed back at once.
    void Play(float lifetime);
    // Stops the lifetime wait and hands the effect back.
    void Release();

    const std::string& PoolKey() const { return _poolKey; }
    bool IsWaiting() const { return _waiting; } // a lifetime wait is running

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine ReturnAfter(float lifetime);

    engine::RoutineHandle _returnRoutine;
    ReleaseCallback _releaseCallback;
    std::string _poolKey;
    bool _waiting = false; // survives the routine, which the engine stops before OnDisable
};

} // namespace game
