#pragma once
// The "MainMenu" scene, the game's first, built in code:
//
//   GlobalDataManager, EconomyManager, PlayerSquadManager, pools   the long-lived managers (see GameplayScene.h)
//   Main Camera        clears to the backdrop's colour
//   MainMenu           MainMenuManager (the rules), MainMenuTestData (developer builds)
//   MainMenuScreens    MainMenuUIManager: title, coins, stage header, the level list, the buttons,
//                      and above them the squad panel (PlayerSelectionUIManager) and the settings panel
//   LoadingScreen      the overlay played before the gameplay scene
//
// Object names the autopilot and the tests find: see menu_names.

#include "engine/core/World.h"
#include "game/core/ContentDatabase.h"

namespace game {

namespace menu_names {
inline constexpr const char* PlayButton = "PlayButton";
inline constexpr const char* SquadButton = "SquadButton";
inline constexpr const char* CloseSquadButton = "CloseSquadButton";
inline constexpr const char* SettingsButton = "SettingsButton";
inline constexpr const char* QuitButton = "QuitButton";
inline constexpr const char* MainPanel = "MainPanel";
inline constexpr const char* SquadPanel = "SquadPanel";
inline constexpr const char* LevelList = "LevelList";
inline constexpr const char* CoinsLabel = "CoinsLabel";
inline constexpr const char* StageName = "StageName";
inline constexpr const char* StageDots = "StageDots";
inline constexpr const char* Header = "Header"; // the curve behind the title, stage and dots
} // namespace menu_names

// Registers the templates of the menu's recycled rows and cards ("ui/level-row", "ui/squad-card").
void RegisterMainMenuTemplates();

// Builds the scene into `world` (as a scene builder does). `content` must outlive every object built.
void BuildMainMenuScene(engine::World& world, ContentDatabase& content);

} // namespace game
