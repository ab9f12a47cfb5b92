#pragma once
// The "Gameplay" scene, built in code from the game's components:
//
//   GlobalDataManager, EconomyManager, PlayerSquadManager (+ unlocks, selection), EnemyPoolManager,
//   ProjectileVfxPoolManager, WeaponVisualPoolManager,
//   SoundManager (SoundScreens.h)                 long-lived; a copy brought by a reload destroys itself
//   Main Camera, Environment, Track, TrackEnd      the camera behind the squad, light, ground, lane strips,
//                                                  the barrier where the track ends
//   Gameplay      GameManager, LevelProgressionManager, LevelController, LaneLayout, EnemySpawner,
//                 GameStartController, SquadWeaponManager
//     Lanes       LeftLane / CenterLane / RightLane, fifteen slots each along +z
//     EnemySpawnPoints
//     Squad       SquadPlayerSpawner, PlayerDragInput, PlayerMover, PlayerFormationManager (the clones),
//                 SquadPlayerDamageReceiver, intro Animator
//     Projectiles ProjectilePoolManager
//     StageEnvironment  StageEnvironmentManager: the current stage's scenery (sky, ground, props)
//   GameplayScreens, LoadingScreen                 see GameplayScreens.h

#include <memory>

#include "engine/core/World.h"
#include "game/core/ContentDatabase.h"
#include "game/core/LevelProgressionManager.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/TemplateLooks.h"

namespace game {

inline constexpr const char* GameplaySceneName = "Gameplay";

// Builds the long-lived managers (wallet, progress, roster, pools), as both scenes do: the first
// scene's copies are kept, a later scene's copies destroy themselves.
void BuildPersistentManagers(engine::World& world, ContentDatabase& content);

// Builds the scene into `world` (as a scene builder does: the World is empty of scene objects).
// `content` must outlive every object built; the records are referenced, never copied. `levelRun`, when
// given, chooses the levels that play (see LevelProgressionManager). `clones` sets the squad's clone
// formation and names its clone template.
void BuildGameplayScene(engine::World& world, ContentDatabase& content, const ScreenSettings& screens = {},
                        std::shared_ptr<LevelRun> levelRun = {}, const templates::CloneLooks& clones = {});

} // namespace game
