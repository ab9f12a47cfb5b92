#pragma once
// The gameplay scene's root. The scene's other objects find the squad, the squad spawner, the
// level progression, the level and stage data and the screens through it; it keeps the
// fight-active flag, announces the scene at start (which starts the current level) and leads back
// to the main menu. One per gameplay scene; not kept across scene loads.

#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace game {

class LevelProgressionManager;
class UIManager;
class ISquadRoster;
class SquadPlayerSpawner;
class GlobalDataManager;

class GameManager : public engine::Component {
public:
    // The live instance, or nullptr (also once its object has been destroyed).
    static GameManager* Instance() { return _kept.Get(); }

    // ---- scene wiring, set before the first frame ----
    engine::Ref<engine::GameObject> player;                     // the squad's root; enemies aim at it
    engine::Ref<::game::LevelProgressionManager> levelProgression; // level and stage progress
    engine::Ref<::game::UIManager> uiManager;                   // the gameplay screens
    engine::Ref<ISquadRoster> playerSquadManager;               // the roster; its Instance at start when unset
    engine::Ref<::game::SquadPlayerSpawner> squadSpawner;       // spawns and lists the squad members
    engine::Ref<::game::GlobalDataManager> globalDataManager;   // its Instance at start when unset

    // ---- properties: nullptr when unset or destroyed; valid for this frame ----
    engine::GameObject* Player() const { return player.Get(); }
    ::game::LevelProgressionManager* LevelProgression() const { return levelProgression.Get(); }
    ::game::UIManager* UIManager() const { return uiManager.Get(); }
    ::game::SquadPlayerSpawner* SquadSpawner() const { return squadSpawner.Get(); }
    ::game::GlobalDataManager* GlobalDataManager() const { return globalDataManager.Get(); }
    // True from the fight button to the end of the level.
    bool IsFightActive() const { return _fightActive; }

    // Loads "MainMenu" asynchronously as the only scene; the load is not tracked here.
    void ReturnToMainMenu();

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void HandleFightStarted();
    void HandleLevelEnded(bool success);

    void AdoptGlobalDataManager();
    // Start steps that call into components of other subsystems.
    void RequestBanner();
    void AdoptPlayerSquadManager();
    void HandSpawnerToRoster();

    bool _fightActive = false;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<GameManager> _kept;
};

} // namespace game
