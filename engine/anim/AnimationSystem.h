#pragma once
// Advances every enabled Animator and AnimationClipPlayer once per frame, in FramePhase::Animate
// (after routines, before LateUpdate). Components join when enabled and leave when disabled.

#include "engine/anim/AnimationClipPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/core/SlotList.h"
#include "engine/core/World.h"

#include <cstddef>
#include <vector>

namespace engine {

class Animator;
class AnimationClipPlayer;

class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : _world(world) {}

    void Step(FramePhase phase) override;

    std::size_t AnimatorCount() const { return _animators.size(); }
    std::size_t ClipPlayerCount() const { return _players.size(); }
    // Enabled animators, in no fixed order (the renderer poses figures from them).
    // Valid until the next enable or disable of any Animator.
    const std::vector<Animator*>& Animators() const { return _animators.Items(); }

    // Called by the components themselves when enabled and disabled.
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Add(AnimationClipPlayer& player);
    void Remove(AnimationClipPlayer& player);

private:
    World& _world;
    // Constant-time joins and leaves for hundreds of pooled enemies going on and off.
    SlotList<Animator*, &Animator::_systemSlot> _animators;
    SlotList<AnimationClipPlayer*, &AnimationClipPlayer::_systemSlot> _players;
};

} // namespace engine
