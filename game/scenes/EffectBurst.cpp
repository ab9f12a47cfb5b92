#include "game/scenes/EffectBurst.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/visual/MeshRenderer.h"

namespace game {

float EffectBurst::Length() const
{
    float length = 0.0f;
    for (const Part& part : parts) length = std::max(length, part.delay + std::max(part.duration, 0.0f));
    return length;
}

void EffectBurst::OnEnable()
{
    _elapsed = 0.0f;
    _playing = true;
    Restart();
}

void EffectBurst::Update()
{
    if (!_playing) return;
    _elapsed += world().time().deltaTime;
    if (parts.size() != _partCount)
        Restart();
    else
        Apply();
    _playing = _elapsed < _length;
}

void EffectBurst::Restart()
{
    _length = Length();
    _partCount = parts.size();
    _waiting.clear();
    _showing.clear();
    for (std::uint32_t i = 0; i < _partCount; ++i) {
        if (_elapsed < parts[i].delay) {
            if (engine::MeshRenderer* shape = parts[i].shape.Get()) shape->SetEnabled(false);
            _waiting.push_back(i);
        } else if (ApplyPart(parts[i])) {
            _showing.push_back(i);
        }
    }
}

void EffectBurst::Apply()
{
    // Time only runs forward: a part that has begun never waits again, one that is done stays done.
    for (std::size_t w = 0; w < _waiting.size();) {
        if (_elapsed < parts[_waiting[w]].delay) {
            ++w;
            continue;
        }
        _showing.push_back(_waiting[w]);
        _waiting[w] = _waiting.back();
        _waiting.pop_back();
    }
    for (std::size_t s = 0; s < _showing.size();) {
        if (ApplyPart(parts[_showing[s]])) {
            ++s;
            continue;
        }
        _showing[s] = _showing.back();
        _showing.pop_back();
    }
}

bool EffectBurst::ApplyPart(const Part& part) const
{
    engine::MeshRenderer* shape = part.shape.Get();
    if (shape == nullptr) return false;
    const float local = _elapsed - part.delay; // past its delay: never below 0 here
    const bool done = part.duration > 0.0f ? local >= part.duration : local > 0.0f;
    shape->SetEnabled(!done);
    if (done) return false;
    const float t = part.duration > 0.0f ? std::clamp(local / part.duration, 0.0f, 1.0f) : 0.0f;
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    shape->offset = engine::Lerp(part.fromOffset, part.toOffset, eased);
    shape->scale = engine::Lerp(part.fromScale, part.toScale, eased);
    shape->color.a = engine::Lerp(part.fromAlpha, part.toAlpha, t);
    return true;
}

} // namespace game
