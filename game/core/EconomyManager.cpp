/*
 * Keeps the coin balance in _coins and copies it to the preference store on each change. Adding
 * and spending share one order: update _coins, store and save, then raise the currency notice, so
 * handlers run with the new balance already written.
 */
#include "game/core/EconomyManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/SaturatingMath.h"

namespace game {

void EconomyManager::Awake()
{
    // When the claim fails, this instance returns before loading, so it announces no balance.
    if (!_kept.Claim(*this)) return;
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());
    LoadBalance();
}

void EconomyManager::OnDestroy() { _kept.Release(*this); }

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
    // With a balance of INT32_MAX - 5, adding 10 gives INT32_MAX instead of wrapping negative.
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
