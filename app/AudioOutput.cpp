/*
 * Keeps two sides in step: the voices the engine lists each frame and what SDL_mixer is sounding.
 * The constructor opens the device, then LoadClips fills _clips and gives each registered clip a
 * mixer id, which ClipOf later turns back into the loaded sound. Update gathers the listed voices
 * into _wanted, passes the first music voice to UpdateMusic and lets UpdateEffects match the
 * others against _channelVoice and _started. Voice ids link one frame to the next, with 0 meaning
 * none. LoadClips must run before Update, since a voice without a loaded clip is passed over.
 */
#include "app/AudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace app {

namespace {

constexpr int ChunkFrames = 1024;    // about 23 ms of latency at 44.1 kHz
constexpr int MusicFadeInMs = 250;   // a scene's music comes in softly
constexpr int StopFadeMs = 15;       // a stopped effect fades this fast, which avoids a click

// Searching backwards from position 0 can match only at the start: "music_menu.wav" passes,
// "my_music_1.wav" does not.
bool IsMusicFile(const std::filesystem::path& path) { return path.stem().string().rfind("music_", 0) == 0; }

int ToMixVolume(float volume)
{
    // Volumes outside 0 to 1 are clamped before scaling, so 0.5 gives 64 of the mixer's 128 and
    // 1.7 gives the full 128.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The length of a WAV file without a mixer, for silent runs: they need the same clip lengths.
float WavSeconds(const std::filesystem::path& path, std::string& error)
{
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (SDL_LoadWAV(path.string().c_str(), &spec, &buffer, &bytes) == nullptr) {
        error = SDL_GetError();
        return -1;
    }
    // Only the byte count and the format are needed, so the samples go back at once, before the
    // checks below can return.
    SDL_FreeWAV(buffer);
    const auto frameBytes = static_cast<float>(SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels);
    if (frameBytes <= 0 || spec.freq <= 0) {
        error = "no audio format";
        return -1;
    }
    // Bytes over bytes per frame over frames per second: 16-bit stereo has 4-byte frames, so
    // 176400 bytes at 44100 Hz last 1 second.
    return static_cast<float>(bytes) / frameBytes / static_cast<float>(spec.freq);
}

} // namespace

void AudioOutput::ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

void AudioOutput::MusicDeleter::operator()(Mix_Music* music) const { Mix_FreeMusic(music); }

AudioOutput::AudioOutput(bool silent)
{
    if (silent) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Warning(std::string("AudioOutput: no audio (") + SDL_GetError() + "); the game plays without sound");
        return;
    }
    // Kept apart from _open because the device can still fail to open; the destructor then has the
    // subsystem to quit but no mixer to close.
    _audioStarted = true;
    // The device may change the requested format, which is why LoadClips asks the mixer for the
    // real one before computing lengths.
    if (Mix_OpenAudioDevice(SampleRate, AUDIO_S16SYS, 2, ChunkFrames, nullptr, SDL_AUDIO_ALLOW_ANY_CHANGE) != 0) {
        engine::Log::Warning(std::string("AudioOutput: no audio device (") + Mix_GetError() +
                             "); the game plays without sound");
        return;
    }
    _open = true;
    // Sized by the number of channels the mixer reports. Without a device the list stays empty.
    _channelVoice.assign(static_cast<std::size_t>(Mix_AllocateChannels(MixChannels)), 0);
}

AudioOutput::~AudioOutput()
{
    if (_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        _clips.clear(); // the mixer's objects go before the mixer
        Mix_CloseAudio();
    }
    if (_audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioOutput::LoadClips(const std::filesystem::path& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
    if (error) {
        engine::Log::Warning("AudioOutput: cannot read the sound folder " + folder.string() + ": " + error.message());
        return 0;
    }
    // Directory order is unspecified; sorting makes the ids and the log order the same for the
    // same files.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& path : files) {
        Clip clip;
        // Stays negative until a length is known, so each kind of failure below ends in the one
        // check that logs and skips the file.
        float seconds = -1;
        std::string problem;
        if (!_open) {
            seconds = WavSeconds(path, problem);
        } else if (IsMusicFile(path)) {
            clip.music.reset(Mix_LoadMUS(path.string().c_str()));
            if (clip.music) seconds = static_cast<float>(Mix_MusicDuration(clip.music.get()));
            else problem = Mix_GetError();
        } else {
            clip.chunk.reset(Mix_LoadWAV(path.string().c_str()));
            int frequency = 0, channels = 0;
            Uint16 format = 0;
            if (clip.chunk && Mix_QuerySpec(&frequency, &format, &channels) != 0) {
                // Loading converts a chunk to the mixer's output format, so its byte length is
                // divided by that format's frame size and rate, not by the file's.
                const int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
                seconds = static_cast<float>(clip.chunk->alen) / static_cast<float>(frameBytes * frequency);
            } else {
                problem = Mix_GetError();
            }
        }
        if (seconds < 0) {
            engine::Log::Warning("AudioOutput: " + path.string() + ": " + (problem.empty() ? "unknown length" : problem));
            continue;
        }
        // Silent runs store an empty Clip too, so ids match positions in both cases. The id is the
        // size after the push: the first clip gets 1 and sits at index 0, leaving 0 to mean no
        // sound.
        _clips.push_back(std::move(clip));
        engine::AudioClipLibrary::Register(path.stem().string(), seconds, static_cast<std::uint32_t>(_clips.size()));
        ++loaded;
    }
    return loaded;
}

// Gives null for a voice without a clip, with id 0 or with an id past the loaded clips. The
// pointer refers into _clips, so loading more clips can invalidate it.
const AudioOutput::Clip* AudioOutput::ClipOf(const engine::AudioVoice& voice) const
{
    if (!voice.clip || voice.clip->mixerId == 0 || voice.clip->mixerId > _clips.size()) return nullptr;
    return &_clips[voice.clip->mixerId - 1];
}

void AudioOutput::Update(engine::World& world)
{
    if (!_open) return;
    _wanted.clear();
    // Without an audio system the list stays empty, which stops whatever is still playing.
    if (auto* system = world.FindSystem<engine::AudioSystem>()) system->CollectVoices(_wanted);
    const engine::AudioVoice* music = nullptr;
    for (const engine::AudioVoice& voice : _wanted)
        if (const Clip* clip = ClipOf(voice); clip != nullptr && clip->music) {
            music = &voice;
            break;
        }
    UpdateMusic(music);
    UpdateEffects();
}

// Starts, re-levels or halts the one music track. A non-null voice must have a music clip, as
// Update ensures, because the clip is used without a check.
void AudioOutput::UpdateMusic(const engine::AudioVoice* wanted)
{
    if (wanted == nullptr) {
        if (_musicVoice != 0) Mix_HaltMusic();
        _musicVoice = 0;
        return;
    }
    // The level is set before a start too, so a silenced music never sounds for a moment.
    Mix_VolumeMusic(ToMixVolume(wanted->volume));
    if (wanted->id != _musicVoice) {
        // Halting first keeps the next start from waiting on a fade.
        Mix_HaltMusic();
        // Recorded before the start is tried, so a failing track is logged once rather than every
        // frame, and music that has played out does not restart while its voice stays listed.
        _musicVoice = wanted->id;
        if (Mix_FadeInMusic(ClipOf(*wanted)->music.get(), wanted->loop ? -1 : 0, MusicFadeInMs) != 0)
            engine::Log::Warning(std::string("AudioOutput: the music does not play: ") + Mix_GetError());
    }
}

// The order matters: channels are released first so that new voices can take them in the same
// frame, and levels are set last for the voices still held.
void AudioOutput::UpdateEffects()
{
    auto listed = [this](std::uint64_t id) -> const engine::AudioVoice* {
        for (const engine::AudioVoice& voice : _wanted)
            if (voice.id == id) return &voice;
        return nullptr;
    };
    // A channel whose voice the game stopped falls silent; one that played out is free again.
    for (std::size_t ch = 0; ch < _channelVoice.size(); ++ch) {
        if (_channelVoice[ch] == 0) continue;
        const int channel = static_cast<int>(ch);
        if (listed(_channelVoice[ch]) == nullptr) {
            Mix_FadeOutChannel(channel, StopFadeMs);
            // The channel counts as free at once, though the mixer still sounds it for the length
            // of the fade.
            _channelVoice[ch] = 0;
        } else if (Mix_Playing(channel) == 0) {
            _channelVoice[ch] = 0;
        }
    }
    // Each voice starts once: one that played out before the game stopped listing it stays over.
    std::erase_if(_started, [&listed](std::uint64_t id) { return listed(id) == nullptr; });
    for (const engine::AudioVoice& voice : _wanted) {
        const Clip* clip = ClipOf(voice);
        if (clip == nullptr || !clip->chunk || std::find(_started.begin(), _started.end(), voice.id) != _started.end())
            continue;
        _started.push_back(voice.id);
        // A channel of our choosing gets its level before the first sample is mixed.
        for (std::size_t ch = 0; ch < _channelVoice.size(); ++ch) {
            const int channel = static_cast<int>(ch);
            // Both tests are needed: a fading channel has voice 0 but is still playing, and taking
            // it would cut the fade short.
            if (_channelVoice[ch] != 0 || Mix_Playing(channel) != 0) continue;
            Mix_Volume(channel, ToMixVolume(voice.volume));
            if (Mix_PlayChannel(channel, clip->chunk.get(), voice.loop ? -1 : 0) == channel) _channelVoice[ch] = voice.id;
            break;
        }
    }
    for (std::size_t ch = 0; ch < _channelVoice.size(); ++ch)
        if (const engine::AudioVoice* voice = _channelVoice[ch] != 0 ? listed(_channelVoice[ch]) : nullptr)
            Mix_Volume(static_cast<int>(ch), ToMixVolume(voice->volume));
}

// Music counts for as long as its voice is listed, even after a track that does not loop has
// ended; an effect fading out no longer counts.
std::size_t AudioOutput::VoiceCount() const
{
    const auto effects = std::count_if(_channelVoice.begin(), _channelVoice.end(), [](std::uint64_t id) { return id != 0; });
    return static_cast<std::size_t>(effects) + (_musicVoice != 0 ? 1 : 0);
}

} // namespace app
