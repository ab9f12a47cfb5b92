#pragma once
// The squad's one gun and one fire clock. Owns the current weapon record, the clock that turns
// game time into volleys (each announced once through OnWeaponFired; members and clones then fire
// their own guns), the per-frame spawn limits handed to WeaponFireUtility, and the bullet override
// of a bullet pickup, which it writes into the shared weapon record and undoes at every weapon
// change, at level start and end and when it is disabled. One per gameplay scene (static Instance).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IWeapon.h"
#include "game/core/Records.h"

namespace game {

class SquadWeaponManager : public engine::Component {
public:
    // The live manager, or nullptr.
    static SquadWeaponManager* Instance() { return _kept.Get(); }

    // ---- authored ----
    WeaponConfig* startingWeapon = nullptr;    // the gun of every level's start
    int32_t maxCatchUpShotsPerTick = 2;        // volleys one frame may produce; at least 1
    int32_t maxProjectileSpawnsPerFrame = 24;  // squad-wide projectile limit per frame; at least 1
    int32_t maxMuzzleVfxPlaysPerFrame = 8;     // squad-wide muzzle-effect limit per frame; at least 0

    // The squad's gun now, or nullptr before the first one is set.
    WeaponConfig* CurrentWeaponConfig() const { return _currentWeaponConfig; }
    // Makes `weapon` the squad's gun with a new clock (also when it is the current one) and
    // announces it through OnWeaponChanged. Nothing for nullptr.
    void SetWeapon(WeaponConfig* weapon);

    // ---- state ----
    IWeapon* Weapon() const { return _weapon.get(); }      // the current clock, or nullptr
    bool IsAutoFireRequested() const { return _autoFireRequested; }
    // The authored bullet remembered for `weapon` (nullptr when not seen or authored without one).
    ProjectileConfig* DefaultProjectileOf(const WeaponConfig* weapon) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleLevelStarted();
    void HandleFightStarted();
    void HandleWeaponChangeRequested(WeaponConfig* weapon);
    void HandleSquadDied();
    void HandleLevelFinished();
    void HandleProjectileOverrideRequested(ProjectileConfig* bullet);

    void ApplyFireBudgets();
    void CacheDefaultProjectile(WeaponConfig* weapon);
    void RestoreProjectile(WeaponConfig* weapon);
    void RestoreAllProjectiles();

    std::unique_ptr<IWeapon> _weapon;
    WeaponConfig* _currentWeaponConfig = nullptr;
    bool _autoFireRequested = false;
    std::unordered_map<WeaponConfig*, ProjectileConfig*> _defaultProjectileConfigs;
    // Clocks replaced while the current one ticks (a weapon change inside a volley handler) live
    // until that tick has returned.
    std::vector<std::unique_ptr<IWeapon>> _replacedWhileTicking;
    bool _ticking = false;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<SquadWeaponManager> _kept;
};

} // namespace game
