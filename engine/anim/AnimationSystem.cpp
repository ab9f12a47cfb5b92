#include "engine/anim/AnimationSystem.h"

#include "engine/anim/AnimationClipPlayer.h"
#include "engine/anim/Animator.h"

namespace engine {

namespace {

constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);
}

// Swap-and-pop keeps removal O(1) for hundreds of pooled enemies going on and off.
template <class T>
void AnimationSystem::AddTo(std::vector<T*>& list, T& item)
{
    if (item._systemSlot != NoSlot) return;
    item._systemSlot = list.size();
    list.push_back(&item);
}

template <class T>
void AnimationSystem::RemoveFrom(std::vector<T*>& list, T& item)
{
    const std::size_t slot = item._systemSlot;
    if (slot == NoSlot || slot >= list.size() || list[slot] != &item) return;
    list[slot] = list.back();
    list[slot]->_systemSlot = slot;
    list.pop_back();
    item._systemSlot = NoSlot;
}

void AnimationSystem::Add(Animator& animator) { AddTo(_animators, animator); }
void AnimationSystem::Remove(Animator& animator) { RemoveFrom(_animators, animator); }
void AnimationSystem::Add(AnimationClipPlayer& player) { AddTo(_players, player); }
void AnimationSystem::Remove(AnimationClipPlayer& player) { RemoveFrom(_players, player); }

void AnimationSystem::Step(FramePhase phase)
{
    if (phase != FramePhase::Animate) return;
    const Time& time = _world.time();
    // Advancing calls no user code, so the lists cannot change under the loops.
    for (Animator* a : _animators)
        a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    for (AnimationClipPlayer* p : _players) p->Advance(time.deltaTime);
}

} // namespace engine
