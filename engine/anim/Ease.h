#pragma once
// Easing curves of the tween runner: progress in [0, 1] to eased progress. Every curve maps
// 0 to 0 and 1 to 1 exactly; the Back curves overshoot in between.

#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad, // the default of every tween
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
};

// Eased progress for `t` (clamped to [0, 1]).
float EvaluateEase(Ease ease, float t);
const char* EaseName(Ease ease); // "OutQuad"
// The ease called `name` ("OutQuad", case-sensitive), for content files; nullopt when unknown.
std::optional<Ease> EaseFromName(std::string_view name);

} // namespace engine
