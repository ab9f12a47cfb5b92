#pragma once
// The timed loading overlay: shows a panel, fills a bar from 0 to 1 over loadDuration seconds of
// game time (frozen while the game is paused), then calls the caller back. The result panels play
// it before the next, retried or skipped level and before going home; the main menu plays it
// before the gameplay scene. One per scene that uses an overlay.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

namespace game {

class LoadingController : public engine::Component {
public:
    static constexpr float MinimumDuration = 0.1f; // seconds; shorter durations are stretched to this

    engine::Ref<engine::GameObject> loadingPanel; // the overlay shown while loading
    engine::Ref<engine::Image> loadingFill;       // progress from 0 to 1
    float loadDuration = 1;                       // seconds of game time; below MinimumDuration counts as it
    bool playOnStart = false;                     // play once, with no callback, before the first frame
    bool hideOnComplete = true;                   // hide the overlay at its end unless the caller keeps it

    // Plays the overlay, then calls onComplete (may be empty). A play already running is dropped,
    // and its callback is never called. An inactive controller object is activated for the play
    // and deactivated again after the callback.
    void PlayLoadingThen(std::function<void()> onComplete);
    // As above; keepVisible leaves the overlay shown at the end.
    void PlayLoadingThen(std::function<void()> onComplete, bool keepVisible);

protected:
    void Start() override;

private:
    engine::Routine PlayLoadingRoutine(std::function<void()> onComplete, bool keepVisible);

    engine::RoutineHandle _routine;
    bool _reactivateAfterPlay = false;
};

} // namespace game
