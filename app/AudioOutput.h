#pragma once
// Sound through SDL_mixer: registers the clips of the sound folder in the engine's clip library and,
// after each frame, makes the mixer play what the World's AudioSources play. Effects are decoded
// into memory and each voice gets a mixer channel of its own, whose volume follows its source;
// music ("music_*.wav") is streamed from its file on the mixer's one music track, looping while its
// source loops. Without an audio device, or when asked to be silent (offscreen and headless runs,
// which must stay deterministic), the clips are still registered with their lengths and nothing
// plays. Main thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {
class World;
}

namespace app {

class AudioOutput {
public:
    static constexpr int SampleRate = 44100; // frames per second of the mix
    static constexpr int MixChannels = 32;   // effects that can sound at once; one more waits for a free channel

    // Opens the default playback device unless `silent`; never fails (silent without a device,
    // which the log says once).
    explicit AudioOutput(bool silent);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool IsSilent() const { return !_open; }
    // Loads every .wav in `folder` and registers it under its file name without the extension
    // ("click.wav" is the clip "click"); files named "music_*" are streamed. Returns how many
    // loaded; a file that fails is logged and skipped.
    int LoadClips(const std::filesystem::path& folder);

    // After each frame: starts, re-levels and stops voices to match the World's sources.
    void Update(engine::World& world);
    std::size_t VoiceCount() const; // effects on a channel plus the music, as last updated

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    struct MusicDeleter {
        void operator()(Mix_Music* music) const;
    };
    struct Clip {
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk; // an effect, in memory
        std::unique_ptr<Mix_Music, MusicDeleter> music; // a music stream
    };

    const Clip* ClipOf(const engine::AudioVoice& voice) const;
    void UpdateMusic(const engine::AudioVoice* wanted);
    void UpdateEffects();

    bool _audioStarted = false;            // SDL's audio subsystem is ours to quit
    bool _open = false;                    // the mixer has a device
    std::vector<Clip> _clips;              // by mixer id - 1
    std::vector<std::uint64_t> _channelVoice; // the voice id each channel plays, 0 when free
    std::vector<std::uint64_t> _started;   // effect voices started and still listed by the game
    std::uint64_t _musicVoice = 0;         // the voice on the music track, 0 when none
    std::vector<engine::AudioVoice> _wanted; // reused each frame
};

} // namespace app
