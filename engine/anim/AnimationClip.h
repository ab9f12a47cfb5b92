#pragma once
// A named clip as the animation code sees it: the renderer poses figures by name and time,
// so a clip is only its name, its length and whether it loops.

#include <string>

namespace engine {

struct AnimationClip {
    std::string name;  // what the renderer looks up to pose a figure
    float length = 1;  // seconds at speed 1; lengths below 0.001 count as 0.001
    bool loop = true;  // wraps at the end; otherwise holds its last pose
};

} // namespace engine
