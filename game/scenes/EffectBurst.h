#pragma once
// A one-shot effect drawn from primitive shapes. Each time its object is switched on, every part
// (a MeshRenderer on this object or below it) waits its delay, then moves, grows and fades from its
// start to its end over its own duration of game time, and stops drawing once it is done, until
// the object is switched on again. Motion and growth ease out (fast at first, settling at the
// end), the fade is linear: a burst reads as a pop rather than a slide.
//
// Hundreds play at once in a fight, so a frame touches only the parts that are showing: a part
// waiting for its delay or done costs nothing until the next switch-on.

#include <cstdint>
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
    std::vector<Part> parts;

    bool IsPlaying() const { return _playing; }
    float Length() const; // game seconds until the last part is done

protected:
    void OnEnable() override;
    void Update() override;

private:
    // Sorts every part into waiting, showing or done at the current time (a switch-on, or parts
    // added or removed while playing).
    void Restart();
    void Apply();
    // Shows or hides the part for the time reached; false once it is done.
    bool ApplyPart(const Part& part) const;

    float _elapsed = 0.0f;
    float _length = 0.0f;
    bool _playing = false;
    std::size_t _partCount = 0;        // parts.size() when the lists below were made
    std::vector<std::uint32_t> _waiting; // parts before their delay
    std::vector<std::uint32_t> _showing; // parts under way
};

} // namespace game
