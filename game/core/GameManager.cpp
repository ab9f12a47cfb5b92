#include "game/core/GameManager.h"

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/IBannerAds.h"
#include "game/core/ISquadRoster.h"

namespace game {
void GameManager::Awake()
{
    if (!_kept.Claim(*this)) return;
}

void GameManager::OnDestroy() { _kept.Release(*this); }

void GameManager::OnEnable()
{
    _subscriptions.Add<&GameManager::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&GameManager::HandleLevelEnded>(EventManager::OnLevelEnded, this);
}

void GameManager::OnDisable()
{
    _subscriptions.Clear();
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

// Without an ad manager the request is skipped.
void GameManager::RequestBanner()
{
    if (IBannerAds* ads = IBannerAds::Instance()) ads->showBanner();
}

void GameManager::AdoptPlayerSquadManager()
{
    if (!playerSquadManager) playerSquadManager = ISquadRoster::Instance();
}

void GameManager::HandSpawnerToRoster()
{
    if (playerSquadManager && squadSpawner) playerSquadManager->SetSpawner(squadSpawner.Get());
}

} // namespace game
