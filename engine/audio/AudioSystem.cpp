/*
 * Advances the sources that have voices and lists those voices on request. A source enters through
 * Track, and Step removes it once it is gone or has nothing left to play. Between steps the list
 * may still hold such sources, so CollectVoices skips the null ones and gets no voices from the
 * silent ones.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioSource.h"

#include <algorithm>

namespace engine {

void AudioSystem::Track(AudioSource& source) { _sources.emplace_back(&source); }

void AudioSystem::Step(FramePhase phase)
{
    // Advancing in more than one phase would count the same frame's seconds repeatedly.
    if (phase != FramePhase::Input) return;
    const double seconds = _world.time().unscaledDeltaTime;
    std::erase_if(_sources, [seconds](const Ref<AudioSource>& ref) {
        AudioSource* source = ref.Get();
        if (!source) return true;
        source->Advance(seconds);
        if (source->HasVoices()) return false;
        // Left set, the flag would make the source's next Track return early, and its new voices
        // would never advance.
        source->_tracked = false;
        return true;
    });
}

std::vector<AudioVoice> AudioSystem::Voices() const
{
    std::vector<AudioVoice> out;
    CollectVoices(out);
    return out;
}

void AudioSystem::CollectVoices(std::vector<AudioVoice>& out) const
{
    out.clear();
    for (const Ref<AudioSource>& ref : _sources) {
        const AudioSource* source = ref.Get();
        if (!source) continue;
        if (source->_main) {
            const auto& v = *source->_main;
            out.push_back({source, v.clip, source->Volume(), v.position, source->loop, false, v.id});
        }
        // The scale has no upper bound of its own, so the product is capped: volume 0.5 with scale
        // 3 gives 1.5, listed as 1.
        for (const auto& v : source->_oneShots)
            out.push_back({source, v.clip, std::min(1.0f, source->Volume() * v.volumeScale), v.position, false,
                           true, v.id});
    }
}

} // namespace engine
