/*
 * Holds the enabled animators and clip players and moves them on in the Animate phase, animators
 * first. An animator may choose unscaled time.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/AnimationClipPlayer.h"
#include "engine/anim/Animator.h"

namespace engine {

void AnimationSystem::Add(Animator& animator) { _animators.Add(&animator); }
void AnimationSystem::Remove(Animator& animator) { _animators.Remove(animator); }
void AnimationSystem::Add(AnimationClipPlayer& player) { _players.Add(&player); }
void AnimationSystem::Remove(AnimationClipPlayer& player) { _players.Remove(player); }

void AnimationSystem::Step(FramePhase phase)
{
    if (phase != FramePhase::Animate) return;
    const Time& time = _world.time();
    // Advancing calls no user code, so the lists cannot change under the loops.
    for (Animator* a : _animators)
        a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    // Clip players have no update mode and follow scaled time, so a delta of 0 holds them where
    // they are.
    for (AnimationClipPlayer* p : _players) p->Advance(time.deltaTime);
}

} // namespace engine
