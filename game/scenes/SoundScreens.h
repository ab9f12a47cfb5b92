#pragma once
// What both scenes build for sound: the long-lived sound manager with its five sources and the
// clips of content/audio/, and the two panels that edit its settings, laid out like the result
// panels (a dimmed backdrop and a centred card) on the 1080 x 1920 reference canvas.
//
//   SoundManager   Music, PlayerSfx, ObstacleSfx, EnemySfx, UiSfx   (one AudioSource each)
//   SettingsScreen (SettingsUIManager) > "SettingsPanel": sliders, vibration box, "SaveButton"
//   PauseScreen    (PauseUIManager)    > "PausePanel": the same controls, "ResumeButton", "PauseHomeButton"
//
// The panel components sit on an always-active holder, so they stay bound while their panel is hidden.

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

class PauseUIManager;
class SettingsUIManager;

namespace screen_names {
inline constexpr const char* SettingsPanel = "SettingsPanel";
inline constexpr const char* PausePanel = "PausePanel";
inline constexpr const char* SfxSlider = "SfxSlider";
inline constexpr const char* MusicSlider = "MusicSlider";
inline constexpr const char* VibrationToggle = "VibrationToggle";
inline constexpr const char* SaveButton = "SaveButton";
inline constexpr const char* ResumeButton = "ResumeButton";
inline constexpr const char* PauseHomeButton = "PauseHomeButton";
} // namespace screen_names

// The clips by their name in the clip library (the file name in content/audio/ without ".wav").
namespace clip_names {
inline constexpr const char* MainMenuMusic = "music_menu";
inline constexpr const char* GameplayMusic = "music_gameplay";
inline constexpr const char* CloneAdd = "clone_add";
inline constexpr const char* CloneRemove = "clone_remove";
inline constexpr const char* GunChange = "gun_change";
inline constexpr const char* BulletChange = "bullet_change";
inline constexpr const char* ButtonClick = "click";
inline constexpr const char* LevelComplete = "level_complete";
inline constexpr const char* LevelFail = "level_fail";
} // namespace clip_names

// The sound manager as a root object of the scene being built; a copy made while one is kept
// destroys its own object. A clip missing from the library is said once and stays silent.
void BuildSoundManager(engine::World& world);

// The settings panel under `canvas`, hidden until its Show (the main menu's settings button).
SettingsUIManager& BuildSettingsPanel(engine::Transform& canvas);
// The pause panel under `canvas`, hidden until its Show (the gameplay pause button).
PauseUIManager& BuildPausePanel(engine::Transform& canvas);

} // namespace game
