#pragma once
// The coin wallet: a long-lived singleton that keeps the balance in the preference store.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"

namespace game {

class EconomyManager : public engine::Component {
public:
    // The live wallet, or nullptr (also once its object has been destroyed).
    static EconomyManager* Instance() { return _kept.Get(); }

    bool persistBetweenScenes = true; // keep the object across scene loads (read at creation)
    int32_t startingCoins = 0;        // balance of a player who has no stored balance (read at creation)

    int32_t Coins() const { return _coins; } // the balance, never negative
    // Adds coins, saturating at INT32_MAX; stores, saves and notifies. amount <= 0 does nothing.
    void AddCoins(int32_t amount);
    // Pays `amount` when the balance covers it: stores, saves, notifies, true. A short balance gives
    // false with no change; amount <= 0 gives true with no change and no notice.
    bool TrySpendCoins(int32_t amount);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void LoadBalance();
    void StoreBalance();

    int32_t _coins = 0;
    static inline engine::KeptInstance<EconomyManager> _kept;
};

} // namespace game
