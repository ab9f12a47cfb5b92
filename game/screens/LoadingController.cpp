/*
 * PlayLoadingThen makes the object active, drops the running routine and starts a new one, so one
 * play at most is tracked in _routine. The routine advances the bar once per frame, then hides the
 * panel if asked, calls back and finally deactivates the object if this play had activated it.
 */
#include "game/screens/LoadingController.h"

#include <algorithm>
#include <utility>

#include "engine/core/World.h"

namespace game {

void LoadingController::Start()
{
    if (playOnStart) PlayLoadingThen(nullptr, false);
}

void LoadingController::PlayLoadingThen(std::function<void()> onComplete) { PlayLoadingThen(std::move(onComplete), false); }

void LoadingController::PlayLoadingThen(std::function<void()> onComplete, bool keepVisible)
{
    if (!gameObject().ActiveInHierarchy()) {
        gameObject().SetActive(true);
        _reactivateAfterPlay = true;
    } else {
        _reactivateAfterPlay = false;
    }
    StopRoutine(_routine);
    _routine = StartRoutine(PlayLoadingRoutine(std::move(onComplete), keepVisible));
}

engine::Routine LoadingController::PlayLoadingRoutine(std::function<void()> onComplete, bool keepVisible)
{
    if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(true);
    if (engine::Image* fill = loadingFill.Get()) fill->SetFillAmount(0);
    // The minimum also keeps the division below away from 0: a loadDuration of 0 runs for 0.1
    // seconds.
    const float duration = std::max(MinimumDuration, loadDuration);
    float elapsed = 0;
    while (elapsed < duration) {
        elapsed += world().time().deltaTime;
        // The last step can overshoot: 1.03 seconds of 1 is clamped to a full bar.
        if (engine::Image* fill = loadingFill.Get()) fill->SetFillAmount(std::clamp(elapsed / duration, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }

    if (engine::Image* fill = loadingFill.Get()) fill->SetFillAmount(1);
    if (!keepVisible && hideOnComplete)
        if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(false);
    // Cleared before the callback, so a play started from inside it does not stop this routine,
    // and its new handle is not wiped afterwards.
    _routine.Reset();
    // The callback may start another play, which decides anew whether this object goes inactive.
    if (onComplete) onComplete();
    if (_reactivateAfterPlay) gameObject().SetActive(false);
}

} // namespace game
