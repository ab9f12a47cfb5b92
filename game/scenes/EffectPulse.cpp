/*
 * Runs a small timer from OnEnable until Update reaches the end, with Apply posing the shape at
 * each step.
 */
#include "game/scenes/EffectPulse.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/MeshRenderer.h"

namespace game {

void EffectPulse::Awake() { _shape = gameObject().GetComponent<engine::MeshRenderer>(); }

void EffectPulse::OnEnable()
{
    _elapsed = 0;
    _playing = true;
    if (engine::MeshRenderer* shape = _shape.Get()) shape->SetEnabled(true);
    // Posed at once, so the shape does not show the last run's end pose before the first Update.
    Apply(0);
}

void EffectPulse::Update()
{
    if (!_playing) return;
    _elapsed += world().time().deltaTime;
    // With the defaults, 0.25 elapsed seconds give t = 0.5: scale 0.9 and alpha 0.45. A duration
    // of 0 or less ends on the first Update, without a division by zero.
    const float t = duration > 0 ? std::clamp(_elapsed / duration, 0.0f, 1.0f) : 1.0f;
    Apply(t);
    if (t < 1) return;
    _playing = false;
    if (engine::MeshRenderer* shape = _shape.Get()) shape->SetEnabled(false);
}

void EffectPulse::Apply(float t)
{
    engine::MeshRenderer* shape = _shape.Get();
    if (shape == nullptr) return;
    shape->scale = engine::Lerp(startScale, endScale, t);
    shape->color.a = startAlpha * (1 - t);
}

} // namespace game
