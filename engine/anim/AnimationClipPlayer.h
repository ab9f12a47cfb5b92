#pragma once
// A simple clip player: a few named clips on an object, one playing at a time (a gate's "Hit"
// flash, a prop's spin). Advanced on game time by the AnimationSystem in FramePhase::Animate.

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/SlotList.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationSystem;

class AnimationClipPlayer : public Component {
public:
    // ---- authored settings ----
    std::vector<AnimationClip> clips;
    std::string defaultClip;        // played by Play() and on enabling; empty: the first clip
    bool playAutomatically = false; // play the default clip each time the component is enabled
    float speed = 1;

    void AddClip(AnimationClip clip);
    bool HasClip(std::string_view name) const;

    // Restarts the named clip from its start; an unknown name warns and stops nothing.
    bool Play(std::string_view name);
    bool Play(); // the default clip
    // Stops and forgets the current clip.
    void Stop();

    // True until Stop, or until a clip that does not loop reaches its end.
    bool IsPlaying() const { return _playing; }
    bool IsPlaying(std::string_view name) const { return _playing && _current == name; }
    // The clip played last ("" after Stop); kept, with its time held at the end, once it has ended.
    const std::string& CurrentClipName() const { return _current; }
    float CurrentTime() const { return _time; } // seconds into the current clip, wrapped when it loops
    float NormalizedTime() const;               // CurrentTime / length

    // Moves the current clip on by `seconds` of game time; the AnimationSystem calls it.
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;
    const AnimationClip* Find(std::string_view name) const;

    std::string _current;
    float _length = 0;
    bool _loop = false;
    float _time = 0;
    bool _playing = false;
    std::size_t _systemSlot = NoSlot;
};

} // namespace engine
