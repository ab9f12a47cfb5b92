/*
 * Hands each part its motion, timed from one shared start, so that every part's delay counts from
 * the same switch-on.
 */
#include "game/scenes/EffectBurst.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/visual/MeshRenderer.h"

namespace game {

void EffectBurst::AddPart(const Part& part)
{
    _parts.push_back(part);
    // A late part gets the original _start, not the present time, so it stays in step with the
    // others.
    if (IsActiveAndEnabled()) Play(part);
}

float EffectBurst::Length() const
{
    float length = 0.0f;
    // A delay of 0.1 and a duration of 0.3 end at 0.4; a negative duration counts as 0.
    for (const Part& part : _parts) length = std::max(length, part.delay + std::max(part.duration, 0.0f));
    return length;
}

bool EffectBurst::IsPlaying() const
{
    return IsActiveAndEnabled() && world().time().time - _start < static_cast<double>(Length());
}

void EffectBurst::OnEnable()
{
    _start = world().time().time;
    for (const Part& part : _parts) Play(part);
}

void EffectBurst::Play(const Part& part) const
{
    engine::MeshRenderer* shape = part.shape.Get();
    if (shape == nullptr) return;
    shape->SetMotion({_start + static_cast<double>(part.delay), part.duration, part.fromOffset, part.toOffset,
                      part.fromScale, part.toScale, part.fromAlpha, part.toAlpha});
    shape->SetEnabled(true);
}

} // namespace game
