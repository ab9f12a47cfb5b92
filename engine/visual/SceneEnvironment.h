#pragma once
// The light, the ground and the sky of a scene. Without an enabled SceneEnvironment the defaults
// below apply: a warm sun from behind the camera's left shoulder, soft sky ambient and a green field.
// Of several enabled ones the highest priority applies (ties: the first enabled), so a stage's
// scenery can bring its own over the scene's base.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct EnvironmentSettings {
    Vector3 lightDirection{0.35f, -1.0f, 0.55f};   // the way the sunlight travels; any length
    Color lightColor{1.0f, 0.97f, 0.9f, 1.0f};     // colour of the direct light
    float lightIntensity = 0.72f;                  // strength of the direct light and its highlight
    Color ambient{0.5f, 0.53f, 0.62f, 1.0f};       // light from all around (keeps shadowed faces readable)
    bool drawGround = true;                        // a flat ground square centred below the eye
    Color groundColor{0.47f, 0.7f, 0.4f, 1.0f};
    float groundHeight = 0.0f;                     // world y of the ground
    float fogStart = 70.0f;                        // world distance where the scene starts fading into the sky
    float fogEnd = 220.0f;                         // distance where only the sky shows; <= fogStart: no fog
    Color sky{0.0f, 0.0f, 0.0f, 0.0f};             // the sky and the fog's colour; alpha 0: the camera's clear colour
};

class SceneEnvironment : public Component {
public:
    EnvironmentSettings settings;
    int priority = 0; // the highest of the enabled environments applies

    static const EnvironmentSettings& Defaults();  // what a scene without an environment uses

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
