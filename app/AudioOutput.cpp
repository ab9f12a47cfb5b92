#include "app/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace app {

namespace {

// Keeps loud moments from clipping harshly: linear up to the knee, then bends towards 1.
float SoftClip(float x)
{
    constexpr float knee = 0.85f;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float over = (a - knee) / (1.0f - knee);
    const float bent = knee + (1.0f - knee) * over / (1.0f + over);
    return x < 0 ? -bent : bent;
}

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : _device(device)
    {
        if (_device) SDL_LockAudioDevice(_device);
    }
    ~DeviceLock()
    {
        if (_device) SDL_UnlockAudioDevice(_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID _device;
};

} // namespace

AudioOutput::AudioOutput(bool silent)
{
    if (silent) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Info(std::string("AudioOutput: no audio (") + SDL_GetError() + "); playing silently");
        return;
    }
    _audioStarted = true;
    SDL_AudioSpec want{};
    want.freq = SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);   // SDL converts to the device's format
    if (_device == 0) {
        engine::Log::Info(std::string("AudioOutput: no audio device (") + SDL_GetError() + "); playing silently");
        return;
    }
    SDL_PauseAudioDevice(_device, 0);
}

AudioOutput::~AudioOutput()
{
    if (_device) SDL_CloseAudioDevice(_device);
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
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& path : files) {
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (SDL_LoadWAV(path.string().c_str(), &spec, &buffer, &length) == nullptr) {
            engine::Log::Warning("AudioOutput: " + path.string() + ": " + SDL_GetError());
            continue;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, SampleRate) < 0) {
            engine::Log::Warning("AudioOutput: " + path.string() + " cannot be converted: " + SDL_GetError());
            SDL_FreeWAV(buffer);
            continue;
        }
        std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        std::memcpy(work.data(), buffer, length);
        SDL_FreeWAV(buffer);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            engine::Log::Warning("AudioOutput: " + path.string() + " cannot be converted: " + SDL_GetError());
            continue;
        }
        const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
        auto clip = std::make_shared<Clip>();
        clip->samples.resize(static_cast<std::size_t>(bytes) / sizeof(float));
        std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
        clip->frames = clip->samples.size() / 2;
        {
            DeviceLock lock(_device);
            _clips.push_back(clip);
        }
        engine::AudioClipLibrary::Register(path.stem().string(),
                                           static_cast<float>(clip->frames) / static_cast<float>(SampleRate),
                                           static_cast<std::uint32_t>(_clips.size()));
        ++loaded;
    }
    return loaded;
}

void AudioOutput::Update(engine::World& world)
{
    _wanted.clear();
    if (auto* system = world.FindSystem<engine::AudioSystem>()) system->CollectVoices(_wanted);
    DeviceLock lock(_device);
    for (Voice& v : _voices) v.seen = false;
    for (const engine::AudioVoice& wanted : _wanted) {
        if (!wanted.clip || wanted.clip->mixerId == 0 || wanted.clip->mixerId > _clips.size()) continue;
        auto it = std::find_if(_voices.begin(), _voices.end(), [&](const Voice& v) { return v.id == wanted.id; });
        if (it == _voices.end()) {
            Voice v;
            v.id = wanted.id;
            v.clip = _clips[wanted.clip->mixerId - 1];
            v.cursor = std::min(static_cast<std::size_t>(std::max(wanted.position, 0.0) * SampleRate), v.clip->frames);
            v.volume = wanted.volume;   // a new sound starts at its level at once
            _voices.push_back(std::move(v));
            it = _voices.end() - 1;
        }
        it->seen = true;
        it->stopping = false;
        it->target = wanted.volume;
        it->loop = wanted.loop;
    }
    for (Voice& v : _voices)
        if (!v.seen) {
            v.stopping = true;
            v.target = 0;
        }
    // Without a device nothing advances the voices: the ones the game stopped go at once.
    if (_device == 0) std::erase_if(_voices, [](const Voice& v) { return v.stopping; });
}

std::size_t AudioOutput::VoiceCount() const
{
    DeviceLock lock(_device);
    return _voices.size();
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes)
{
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

// Runs on SDL's audio thread, which holds the device lock during the call.
void AudioOutput::Mix(float* out, int frames)
{
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    const float step = 1.0f / static_cast<float>(std::max(frames, 1));
    for (Voice& v : _voices) {
        const Clip& clip = *v.clip;
        const float start = v.volume, delta = v.target - v.volume;
        for (int i = 0; i < frames; ++i) {
            if (v.cursor >= clip.frames) {
                if (!v.loop || clip.frames == 0) break;
                v.cursor = 0;
            }
            const float gain = start + delta * step * static_cast<float>(i + 1);
            out[2 * i] += clip.samples[2 * v.cursor] * gain;
            out[2 * i + 1] += clip.samples[2 * v.cursor + 1] * gain;
            ++v.cursor;
        }
        v.volume = v.target;
    }
    // A voice that played to its end stays (silent) until the game stops listing it; dropping it
    // earlier would restart its tail on the next update.
    std::erase_if(_voices, [](const Voice& v) { return v.stopping && v.volume <= 0.0f; });
    for (int i = 0; i < frames * 2; ++i) out[i] = SoftClip(out[i]);
}

} // namespace app
