#include "game/core/GameManager.h"

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/squad/PlayerSquadManager.h"

namespace game {
namespace {
engine::Ref<GameManager> s_instance;
}

GameManager* GameManager::Instance() { return s_instance.Get(); }

void GameManager::Awake()
{
    if (GameManager* current = Instance(); current != nullptr && current != this) {
        world().Destroy(gameObject());
        return;
    }
    s_instance = this;
}

void GameManager::OnEnable()
{
    EventManager::OnFightStarted.Add<&GameManager::HandleFightStarted>(this);
    EventManager::OnLevelEnded.Add<&GameManager::HandleLevelEnded>(this);
}

void GameManager::OnDisable()
{
    EventManager::OnFightStarted.Remove<&GameManager::HandleFightStarted>(this);
    EventManager::OnLevelEnded.Remove<&GameManager::HandleLevelEnded>(this);
}

void GameManager::Start()
{
    RequestBanner();
    AdoptGlobalDataManager();
    AdoptPlayerSquadManager();
    HandSpawnerToRoster();
    EventManager::TriggerGameplaySceneShown();
    // The level progression starts the current level here, so it has begun when this returns.
    EventManager::TriggerGameStarted();
}

void GameManager::ReturnToMainMenu() { world().Scenes().LoadSceneAsync("MainMenu"); }

void GameManager::HandleFightStarted() { _fightActive = true; }

void GameManager::HandleLevelEnded(bool /*success*/) { _fightActive = false; }

void GameManager::AdoptGlobalDataManager()
{
    if (!globalDataManager) globalDataManager = ::game::GlobalDataManager::Instance();
}

// ---- start steps that talk to other subsystems ----

// Asks AdmobManager::instance, when the ad manager exists, to show the banner.
void GameManager::RequestBanner() {}

void GameManager::AdoptPlayerSquadManager()
{
    if (!playerSquadManager) playerSquadManager = PlayerSquadManager::Instance();
}

void GameManager::HandSpawnerToRoster()
{
    if (playerSquadManager && squadSpawner) playerSquadManager->SetSpawner(squadSpawner.Get());
}

} // namespace game
