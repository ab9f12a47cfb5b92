/*
 * Keeps what a source plays as voices, each a clip with its position. Play and PlayOneShot check
 * that the source may play, add a voice and enlist the source with the AudioSystem. The system
 * then calls Advance with the elapsed seconds, and once no voice is left it drops the source until
 * a new voice enlists it again.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {
namespace {

// One counter serves all sources, and it starts at 1, so a Voice's default id of 0 is not given
// out.
std::uint64_t NextVoiceId()
{
    static std::uint64_t next = 0;
    return ++next;
}

} // namespace

void AudioSource::SetVolume(float volume) { _volume = std::clamp(volume, 0.0f, 1.0f); }

bool AudioSource::CanPlay(const char* what) const
{
    // Checked by object and switch, not by lifecycle: a source may be told to play by a
    // sibling's Awake before its own OnEnable has run.
    const GameObject& o = gameObject();
    if (IsEnabled() && o.ActiveInHierarchy() && !o.IsBeingDestroyed()) return true;
    Log::Warning("AudioSource on \"" + o.name + "\": " + what + " ignored, the source is disabled");
    return false;
}

void AudioSource::Track()
{
    // A source listed twice would have its voices advanced twice a frame.
    if (_tracked) return;
    _tracked = true;
    world().System<AudioSystem>().Track(*this);
}

void AudioSource::Play()
{
    // Reset before the checks, so a refused Play still ends the main clip.
    _main.reset();
    if (!clip || !CanPlay("Play")) return;
    _main = Voice{clip, 0.0, 1.0f, NextVoiceId()};
    Track();
}

void AudioSource::Stop()
{
    _main.reset();
    _oneShots.clear();
}

void AudioSource::PlayOneShot(AudioClipPtr shot, float volumeScale)
{
    if (!shot || !CanPlay("PlayOneShot")) return;
    _oneShots.push_back(Voice{std::move(shot), 0.0, std::max(0.0f, volumeScale), NextVoiceId()});
    Track();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Advance(double seconds)
{
    if (_main) {
        _main->position += seconds;
        const double length = _main->clip->length;
        // Wrapping keeps the overshoot: a 2 s clip at 1.5 s moved on by 0.75 s lands at 0.25 s. A
        // length of 0 would make fmod return NaN, so the position is held at 0.
        if (loop)
            _main->position = length > 0 ? std::fmod(_main->position, length) : 0.0;
        else if (_main->position >= length)
            _main.reset();
    }
    std::erase_if(_oneShots, [seconds](Voice& v) {
        v.position += seconds;
        return v.position >= v.clip->length;
    });
}

} // namespace engine
