#include "game/core/EconomyManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {
engine::Ref<EconomyManager> g_instance; // tests false once the wallet's object is destroyed
}

EconomyManager* EconomyManager::Instance() { return g_instance.Get(); }

void EconomyManager::Awake()
{
    if (EconomyManager* live = Instance(); live != nullptr && live != this) {
        world().Destroy(gameObject());
        return;
    }
    g_instance = engine::Ref<EconomyManager>(this);
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());
    LoadBalance();
}

void EconomyManager::LoadBalance()
{
    // A damaged store may hold a negative balance; read it as 0 and write it back with the next change.
    _coins = std::max(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCoins, startingCoins), 0);
    EventManager::TriggerCurrencyChanged(_coins);
}

void EconomyManager::StoreBalance()
{
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsCoins, _coins);
    prefs.Save();
}

void EconomyManager::AddCoins(int32_t amount)
{
    if (amount <= 0) return;
    _coins = SaturatingAdd(_coins, amount);
    StoreBalance();
    EventManager::TriggerCurrencyChanged(_coins);
}

bool EconomyManager::TrySpendCoins(int32_t amount)
{
    if (amount <= 0) return true;
    if (_coins < amount) return false;
    _coins -= amount; // cannot overflow: 0 < amount <= _coins
    StoreBalance();
    EventManager::TriggerCurrencyChanged(_coins);
    return true;
}

} // namespace game
