#pragma once
// A one-shot effect on a template: each time its object is switched on, the MeshRenderer on the
// same object grows from startScale to endScale and fades out over `duration` seconds of game
// time, then stops drawing until the object is switched on again.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class EffectPulse : public engine::Component {
public:
    float duration = 0.5f;                          // seconds of game time
    engine::Vector3 startScale{0.3f, 0.3f, 0.3f};   // the shape's size when it starts
    engine::Vector3 endScale{1.5f, 1.5f, 1.5f};     // and when it has faded out
    float startAlpha = 0.9f;

    bool IsPlaying() const { return _playing; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Apply(float t);

    engine::Ref<engine::MeshRenderer> _shape;
    float _elapsed = 0;
    bool _playing = false;
};

} // namespace game
