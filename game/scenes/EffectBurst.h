#pragma once
// A one-shot effect drawn from primitive shapes. Each time its object is switched on, every part
// (a MeshRenderer, on this object or below it) waits its delay, then moves, grows and fades from its
// start to its end over its own duration of game time, and draws nothing once it is done, until
// the object is switched on again. Motion and growth ease out (fast at first, settling at the
// end), the fade is linear: a burst reads as a pop rather than a slide.
//
// Hundreds play at once in a fight, so a burst does nothing frame by frame: the switch-on hands
// each part its motion, and the shape is posed where it is drawn (engine::ShapeMotion).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class EffectBurst : public engine::Component {
public:
    struct Part {
        engine::Ref<engine::MeshRenderer> shape;
        float delay = 0.0f;     // game seconds after the switch-on before it shows
        float duration = 0.3f;  // game seconds from its start to its end
        engine::Vector3 fromOffset;
        engine::Vector3 toOffset;
        engine::Vector3 fromScale = engine::Vector3::One();
        engine::Vector3 toScale = engine::Vector3::One();
        float fromAlpha = 1.0f;
        float toAlpha = 0.0f;
    };

    // Adds a part; one added while the burst plays joins at the time reached.
    void AddPart(const Part& part);
    const std::vector<Part>& Parts() const { return _parts; }

    // Switched on, and its last part not done yet (game time).
    bool IsPlaying() const;
    float Length() const; // game seconds until the last part is done

protected:
    void OnEnable() override;

private:
    void Play(const Part& part) const;

    std::vector<Part> _parts;
    double _start = 0.0; // game time of the last switch-on
};

} // namespace game
