#pragma once
// The gameplay scene's screens, laid out as a portrait phone game on a 1080 x 1920 reference
// canvas: the fight button at the bottom centre, pause at the top right, the win and lose
// messages, the two result panels centred with their buttons, the pause panel (SoundScreens.h)
// over them, and the loading overlay above all.
//
// Button object names (the autopilot and the tests find buttons by them): "FightButton",
// "PauseButton", "ClaimButton", "DoubleRewardButton", "RetryButton", "HomeButton", "SkipButton",
// and the pause panel's "ResumeButton" and "PauseHomeButton".

#include "engine/core/World.h"

namespace game {

class LoadingController;
class UIManager;

namespace screen_names {
inline constexpr const char* FightButton = "FightButton";
inline constexpr const char* PauseButton = "PauseButton";
inline constexpr const char* ClaimButton = "ClaimButton";
inline constexpr const char* DoubleRewardButton = "DoubleRewardButton";
inline constexpr const char* RetryButton = "RetryButton";
inline constexpr const char* HomeButton = "HomeButton";
inline constexpr const char* SkipButton = "SkipButton";
inline constexpr const char* FightPanel = "FightPanel";
inline constexpr const char* WinMessage = "WinMessage";
inline constexpr const char* LoseMessage = "LoseMessage";
inline constexpr const char* LevelCompletePanel = "LevelCompletePanel";
inline constexpr const char* LevelFailedPanel = "LevelFailedPanel";
inline constexpr const char* LoadingPanel = "LoadingPanel";
} // namespace screen_names

struct ScreenSettings {
    int firstClearReward = 100;     // coins paid for the first win of a level
    float resultMessageSeconds = 1.5f;
    float loadingSeconds = 1.0f;
};

// Builds the loading overlay's canvas (above every screen) as a root object of the current scene,
// hidden, and returns its controller. Both scenes play it before the gameplay scene loads.
LoadingController& BuildLoadingScreen(engine::World& world, float loadingSeconds);

// Builds the screens' two canvases as root objects of the current scene and returns the screen
// controller, wired to every panel and button of its own.
UIManager& BuildGameplayScreens(engine::World& world, const ScreenSettings& settings);

} // namespace game
