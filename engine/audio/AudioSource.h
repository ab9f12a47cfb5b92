#pragma once
// A component that plays clips: one main clip (Play, Stop, IsPlaying, looping) and any number
// of overlapping one-shots. It holds playback state only; the AudioSystem advances it in real
// time (time scale does not slow sound) and lists what sounds for the mixer.

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class AudioSource : public Component {
public:
    AudioClipPtr clip; // what Play plays; changing it does not touch a clip already playing
    bool loop = false; // the playing clip repeats until Stop (read each frame)

    // ---- volume ----
    void SetVolume(float volume);               // clamped to 0..1; applies to what plays now. Default 1.
    float Volume() const { return _volume; }

    // ---- main clip ----
    // (Re)starts `clip` from its beginning. Without a clip it only stops the main clip. On a
    // disabled source (or inactive object) it logs a warning and plays nothing.
    void Play();
    // Stops the main clip and every one-shot.
    void Stop();
    // The main clip sounds: until Stop, disabling, or (unless looping) its length has passed.
    bool IsPlaying() const { return _main.has_value(); }
    double PlaybackTime() const { return _main ? _main->position : 0.0; } // seconds into the main clip

    // ---- one-shots ----
    // Plays `shot` once at Volume() x volumeScale (scale at least 0), overlapping whatever
    // plays; `clip` and IsPlaying are untouched. Nothing for a null clip; a disabled source warns.
    void PlayOneShot(AudioClipPtr shot, float volumeScale = 1.0f);
    std::size_t OneShotCount() const { return _oneShots.size(); }

protected:
    void OnDisable() override; // a disabled or destroyed source falls silent

private:
    friend class AudioSystem;
    struct Voice {
        AudioClipPtr clip;
        double position = 0; // seconds
        float volumeScale = 1;
        std::uint64_t id = 0;
    };

    bool CanPlay(const char* what) const;
    void Track();
    // Moves every voice on by `seconds`; voices past their clip's end stop.
    void Advance(double seconds);
    bool HasVoices() const { return _main.has_value() || !_oneShots.empty(); }

    std::optional<Voice> _main;
    std::vector<Voice> _oneShots;
    float _volume = 1;
    bool _tracked = false; // known to the AudioSystem, which advances it
};

} // namespace engine
