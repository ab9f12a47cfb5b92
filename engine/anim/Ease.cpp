/*
 * Turns linear progress into eased progress with closed-form curves, and converts curves to and
 * from their names. Nothing is stored between calls. The lookup by name compares against the
 * strings of the opposite conversion, so each spelling exists in one place. A new curve needs a
 * case in both switches and an entry in the table.
 */
#include "engine/anim/Ease.h"

#include "engine/core/Math.h"

#include <cmath>

namespace engine {

namespace {
// With this value InBack dips to about -0.1 near t = 0.42, and OutBack peaks at about 1.1 near t =
// 0.58.
constexpr float BackOvershoot = 1.70158f;
// A curve left out here still evaluates, but EaseFromName cannot find it.
constexpr Ease AllEases[] = {Ease::Linear,  Ease::InQuad,     Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                             Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InBack,  Ease::OutBack};
} // namespace

float EvaluateEase(Ease ease, float t)
{
    // The ends are exact so that a tween lands on its target value.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    // Two parabolas that meet at t = 0.5, where both give 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        const float u = 1 - t;
        return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) return 4 * t * t * t;
        const float u = 1 - t;
        return 1 - 4 * u * u * u;
    }
    case Ease::InSine: return 1 - std::cos(t * Pi * 0.5f);
    case Ease::OutSine: return std::sin(t * Pi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1 - std::cos(Pi * t));
    case Ease::InBack: return t * t * ((BackOvershoot + 1) * t - BackOvershoot);
    case Ease::OutBack: {
        const float u = t - 1;
        return 1 + u * u * ((BackOvershoot + 1) * u + BackOvershoot);
    }
    }
    // Reached only by a value outside the enum, which then acts as Linear.
    return t;
}

const char* EaseName(Ease ease)
{
    switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    }
    return "?";
}

std::optional<Ease> EaseFromName(std::string_view name)
{
    for (Ease e : AllEases)
        if (name == EaseName(e)) return e;
    return std::nullopt;
}

} // namespace engine
