#pragma once
// Advances the playback of every AudioSource of a World once a frame, by the frame's real
// seconds, and lists the voices that sound for the mixer to read after the frame.

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"

#include <cstdint>
#include <vector>

namespace engine {

class AudioSource;

// One clip sounding on one source. The source pointer is valid until the end of the frame in
// which the list was taken.
struct AudioVoice {
    const AudioSource* source = nullptr;
    AudioClipPtr clip;
    float volume = 1;     // the source's volume times the one-shot's scale, 0..1
    double position = 0;  // seconds into the clip
    bool loop = false;    // repeats until stopped
    bool oneShot = false; // from PlayOneShot
    std::uint64_t id = 0; // new for each Play or PlayOneShot: the mixer starts a new cursor
};

class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world) : _world(world) {}

    // FramePhase::Input: every voice moves on by the frame's unscaled seconds.
    void Step(FramePhase phase) override;

    std::vector<AudioVoice> Voices() const;
    void CollectVoices(std::vector<AudioVoice>& out) const; // the same into a list the caller reuses (cleared first)
    std::size_t SourceCount() const { return _sources.size(); } // sources with something sounding (or just stopped)

private:
    friend class AudioSource;
    void Track(AudioSource& source);

    World& _world;
    std::vector<Ref<AudioSource>> _sources;
};

} // namespace engine
