/*
 * Plays one clip at a time by moving a time value along its length. Play copies the clip's name,
 * length and loop flag, and Advance works on those copies, so editing `clips` does not alter a
 * clip already playing. The component is advanced only while enabled, between joining and leaving
 * the AnimationSystem.
 */
#include "engine/anim/AnimationClipPlayer.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AnimationClipPlayer::AddClip(AnimationClip clip) { clips.push_back(std::move(clip)); }

const AnimationClip* AnimationClipPlayer::Find(std::string_view name) const
{
    // Of two clips with the same name, the first added wins.
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool AnimationClipPlayer::HasClip(std::string_view name) const { return Find(name) != nullptr; }

bool AnimationClipPlayer::Play(std::string_view name)
{
    const AnimationClip* clip = Find(name);
    if (!clip) {
        Log::Warning("AnimationClipPlayer on \"" + gameObject().name + "\" has no clip \"" + std::string(name) + "\"");
        return false;
    }
    _current = clip->name;
    _length = std::max(clip->length, 0.001f);
    _loop = clip->loop;
    _time = 0;
    _playing = true;
    return true;
}

bool AnimationClipPlayer::Play()
{
    if (!defaultClip.empty()) return Play(defaultClip);
    if (clips.empty()) {
        Log::Warning("AnimationClipPlayer on \"" + gameObject().name + "\" has no clips to play");
        return false;
    }
    return Play(clips.front().name);
}

void AnimationClipPlayer::Stop()
{
    _playing = false;
    _current.clear();
    _time = 0;
}

// The length is 0 until the first Play.
float AnimationClipPlayer::NormalizedTime() const { return _length > 0 ? _time / _length : 0.0f; }

void AnimationClipPlayer::Advance(float seconds)
{
    if (!_playing) return;
    _time += seconds * speed;
    if (_loop) {
        // fmod keeps the sign, so a negative speed can leave a time below 0: with length 2, -0.5
        // stays -0.5 and becomes 1.5.
        _time = std::fmod(_time, _length);
        if (_time < 0) _time += _length;
    } else if (_time >= _length) {
        _time = _length;
        _playing = false;
    } else if (_time < 0) {
        // Played backwards, a clip that does not loop ends at its start.
        _time = 0;
        _playing = false;
    }
}

void AnimationClipPlayer::OnEnable()
{
    world().System<AnimationSystem>().Add(*this);
    if (playAutomatically) Play();
}

// The clip and its time are kept, so enabling again without playAutomatically carries on from
// there.
void AnimationClipPlayer::OnDisable()
{
    if (AnimationSystem* system = world().FindSystem<AnimationSystem>()) system->Remove(*this);
}

} // namespace engine
