#pragma once
// Sound through SDL: decodes the WAV clips into one format, registers them in the engine's clip
// library, and mixes what the World's AudioSources play (clip, loop, volume, play, stop and
// overlapping one-shots) on SDL's audio thread. Without an audio device — or when asked to be
// silent (offscreen and headless runs) — it keeps the same voices and plays nothing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace engine {
class World;
}

namespace app {

class AudioOutput {
public:
    static constexpr int SampleRate = 44100;   // frames per second of every decoded clip and of the mix

    // Opens the default playback device unless `silent`; never fails (silent without a device).
    explicit AudioOutput(bool silent);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool IsSilent() const { return _device == 0; }
    // Loads every .wav in `folder` and registers it under its file name without the extension
    // ("shot.wav" is the clip "shot"). Returns how many loaded; a file that fails is logged and skipped.
    int LoadClips(const std::filesystem::path& folder);

    // After each frame: starts, updates and stops voices to match the World's sources.
    void Update(engine::World& world);
    std::size_t VoiceCount() const;            // voices sounding (or fading out) now

private:
    struct Clip {
        std::vector<float> samples;            // interleaved stereo at SampleRate
        std::size_t frames = 0;
    };
    struct Voice {
        std::uint64_t id = 0;
        std::shared_ptr<const Clip> clip;
        std::size_t cursor = 0;                // frame of the clip to play next
        float volume = 0;                      // now
        float target = 0;                      // wanted; reached over one buffer to avoid clicks
        bool loop = false;
        bool stopping = false;                 // fading out; removed at zero
        bool seen = false;
    };

    static void Callback(void* self, std::uint8_t* stream, int bytes);
    void Mix(float* out, int frames);

    std::uint32_t _device = 0;                 // SDL_AudioDeviceID; 0 when silent
    bool _audioStarted = false;
    std::vector<std::shared_ptr<const Clip>> _clips;   // by mixer id - 1
    std::vector<Voice> _voices;                // guarded by the device lock
    std::vector<engine::AudioVoice> _wanted;   // reused each frame
};

} // namespace app
