#pragma once
// The squad's fire clock for one weapon selection: turns elapsed game time into volleys at the
// weapon's fire rate, at most a few per tick however long the tick was. A plain object owned by
// the squad weapon manager; a new selection builds a new clock.

#include <cstdint>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/IWeapon.h"
#include "game/core/Records.h"

namespace game {

class AutoFireWeapon final : public IWeapon {
public:
    using FiredCallback = std::function<void()>; // run once per volley; may be empty

    // `config` is the shared record (may be nullptr: the clock never fires); the catch-up limit
    // is stored as at least 1.
    AutoFireWeapon(WeaponConfig* config, FiredCallback onFired, int32_t maxCatchUpShotsPerTick);

    // ---- IWeapon ----
    void Tick(float deltaTime) override;                      // volleys for `deltaTime` game seconds
    void StartFiring() override { _isFiring = true; }
    void StopFiring() override { _isFiring = false; }         // the timer keeps its value
    void SetOwner(engine::GameObject* firePoint) override;     // the clock then spawns its own volleys there

    // ---- state ----
    WeaponConfig* Config() const { return _config; }
    bool IsFiring() const { return _isFiring; }
    float FireTimer() const { return _fireTimer; }            // seconds towards the next volley
    int32_t MaxCatchUpShotsPerTick() const { return _maxCatchUpShotsPerTick; }

private:
    void Fire();

    WeaponConfig* _config = nullptr;
    FiredCallback _onFiredCallback;
    int32_t _maxCatchUpShotsPerTick = 1;
    engine::Ref<engine::GameObject> _firePoint;
    float _fireTimer = 0;
    bool _isFiring = false;
};

} // namespace game
