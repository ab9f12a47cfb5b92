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
    Apply();
}

void EffectBurst::Update()
{
    if (!_playing) return;
    _elapsed += world().time().deltaTime;
    Apply();
    _playing = _elapsed < Length();
}

void EffectBurst::Apply()
{
    for (const Part& part : parts) {
        engine::MeshRenderer* shape = part.shape.Get();
        if (shape == nullptr) continue;
        const float local = _elapsed - part.delay;
        const bool done = part.duration > 0.0f ? local >= part.duration : local > 0.0f;
        shape->SetEnabled(local >= 0.0f && !done);
        if (!shape->IsEnabled()) continue;
        const float t = part.duration > 0.0f ? std::clamp(local / part.duration, 0.0f, 1.0f) : 0.0f;
        const float eased = 1.0f - (1.0f - t) * (1.0f - t);
        shape->offset = engine::Lerp(part.fromOffset, part.toOffset, eased);
        shape->scale = engine::Lerp(part.fromScale, part.toScale, eased);
        shape->color.a = engine::Lerp(part.fromAlpha, part.toAlpha, t);
    }
}

} // namespace game
