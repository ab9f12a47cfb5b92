/*
 * Runs the squad's current gun. Update ticks one AutoFireWeapon, whose shots raise the
 * weapon-fired event, and SetWeapon replaces it when the weapon changes. Level and fight events
 * switch firing on and off through _autoFireRequested, which carries over to the next gun. A
 * bullet override is written into the shared WeaponConfig itself, so the bullet first seen on each
 * weapon is remembered and put back when the weapon changes, a level starts or ends, or the
 * component is disabled.
 */
#include "game/combat/SquadWeaponManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/combat/AutoFireWeapon.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EventManager.h"

namespace game {

// ---- lifecycle ----

void SquadWeaponManager::Awake()
{
    if (!_kept.Claim(*this)) return;
}

void SquadWeaponManager::OnEnable()
{
    _subscriptions.Add<&SquadWeaponManager::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&SquadWeaponManager::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&SquadWeaponManager::HandleWeaponChangeRequested>(EventManager::OnWeaponChangeRequested, this);
    _subscriptions.Add<&SquadWeaponManager::HandleSquadDied>(EventManager::OnSquadDied, this);
    _subscriptions.Add<&SquadWeaponManager::HandleLevelFinished>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&SquadWeaponManager::HandleLevelFinished>(EventManager::OnLevelFailed, this);
    _subscriptions.Add<&SquadWeaponManager::HandleProjectileOverrideRequested>(EventManager::OnProjectileOverrideRequested, this);
}

void SquadWeaponManager::OnDisable()
{
    _subscriptions.Clear();
    // Overrides live in shared records, which would otherwise keep them after this component
    // stops.
    RestoreAllProjectiles();
}

void SquadWeaponManager::OnDestroy()
{
    _kept.Release(*this);
}

void SquadWeaponManager::Start()
{
    ApplyFireBudgets();
    if (startingWeapon == nullptr) return;
    WeaponVisualPoolManager::Instance(world())->PreloadWeapon(startingWeapon);
    CacheDefaultProjectile(startingWeapon);
    SetWeapon(startingWeapon);
}

void SquadWeaponManager::Update()
{
    if (!_weapon) return;
    // Scaled time: a paused game (time scale 0) neither accumulates nor fires.
    _ticking = true;
    // A shot raises an event inside Tick, and a listener may answer with SetWeapon. The flag tells
    // SetWeapon to keep the running clock alive until Tick has returned.
    _weapon->Tick(world().time().deltaTime);
    _ticking = false;
    // Tick has returned, so clocks replaced during it can be destroyed now.
    _replacedWhileTicking.clear();
}

// ---- weapon selection ----

void SquadWeaponManager::SetWeapon(WeaponConfig* weapon)
{
    if (weapon == nullptr) return;
    // Comes before the clock is built, which takes the clamped maxCatchUpShotsPerTick.
    ApplyFireBudgets();
    // A bullet override lasts only as long as the gun it was put on.
    RestoreProjectile(_currentWeaponConfig);
    // Set after the restore above, which still needs the outgoing weapon. Choosing the same weapon
    // again also drops its override and starts a new clock.
    _currentWeaponConfig = weapon;
    WeaponVisualPoolManager::Instance(world())->PreloadWeapon(weapon);
    CacheDefaultProjectile(weapon);

    auto clock = std::make_unique<AutoFireWeapon>(
        weapon, [weapon] { EventManager::TriggerWeaponFired(weapon); }, maxCatchUpShotsPerTick);
    // A gun picked up mid-fight fires on at once; one set before the fight waits for
    // HandleFightStarted.
    if (_autoFireRequested) clock->StartFiring();
    if (_weapon) {
        _weapon->StopFiring();
        // The assignment below would destroy the old clock while its own Tick is still on the call
        // stack, so it is set aside until Update clears the list.
        if (_ticking) _replacedWhileTicking.push_back(std::move(_weapon));
    }
    _weapon = std::move(clock);
    // Raised last, so listeners find the new weapon and clock in place.
    EventManager::TriggerWeaponChanged(weapon);
}

void SquadWeaponManager::ApplyFireBudgets()
{
    // The clamped values are written back to the fields. Shots and spawns are at least 1, while
    // muzzle effects may be 0, which is also what -2 becomes.
    maxCatchUpShotsPerTick = std::max(1, maxCatchUpShotsPerTick);
    maxProjectileSpawnsPerFrame = std::max(1, maxProjectileSpawnsPerFrame);
    maxMuzzleVfxPlaysPerFrame = std::max(0, maxMuzzleVfxPlaysPerFrame);
    WeaponFireUtility::ConfigureFrameBudgets(maxProjectileSpawnsPerFrame, maxMuzzleVfxPlaysPerFrame);
}

// ---- bullet override ----

void SquadWeaponManager::CacheDefaultProjectile(WeaponConfig* weapon)
{
    // First sight only: later sights may already carry an override.
    if (weapon != nullptr) _defaultProjectileConfigs.try_emplace(weapon, weapon->projectileConfig);
}

ProjectileConfig* SquadWeaponManager::DefaultProjectileOf(const WeaponConfig* weapon) const
{
    // The cast only matches the map's key type; the record is not changed. A nullptr result means
    // either an unseen weapon or one first seen without a bullet.
    const auto it = _defaultProjectileConfigs.find(const_cast<WeaponConfig*>(weapon));
    return it == _defaultProjectileConfigs.end() ? nullptr : it->second;
}

void SquadWeaponManager::RestoreProjectile(WeaponConfig* weapon)
{
    if (weapon == nullptr) return;
    const auto it = _defaultProjectileConfigs.find(weapon);
    // A weapon authored without a bullet keeps whatever it holds.
    if (it != _defaultProjectileConfigs.end() && it->second != nullptr) weapon->projectileConfig = it->second;
}

void SquadWeaponManager::RestoreAllProjectiles()
{
    // Unlike RestoreProjectile, this also writes back an empty default, so a weapon first seen
    // without a bullet ends without one.
    for (const auto& [weapon, bullet] : _defaultProjectileConfigs) weapon->projectileConfig = bullet;
}

void SquadWeaponManager::HandleProjectileOverrideRequested(ProjectileConfig* bullet)
{
    if (_currentWeaponConfig == nullptr || bullet == nullptr) return;
    // The default must be on record before the bullet is overwritten; if it already is, this
    // changes nothing.
    CacheDefaultProjectile(_currentWeaponConfig);
    // The record is shared: every reader fires the new bullet from its next volley on.
    _currentWeaponConfig->projectileConfig = bullet;
}

// ---- level flow ----

void SquadWeaponManager::HandleLevelStarted()
{
    // Needed even when the starting weapon is already in hand, because SetWeapon, which would
    // restore it, is then skipped.
    RestoreProjectile(_currentWeaponConfig);
    if (startingWeapon != nullptr && startingWeapon != _currentWeaponConfig) SetWeapon(startingWeapon);
}

void SquadWeaponManager::HandleFightStarted()
{
    // Remembered apart from the clock, so a gun set later in the fight starts firing too.
    _autoFireRequested = true;
    if (_weapon) _weapon->StartFiring();
}

void SquadWeaponManager::HandleWeaponChangeRequested(WeaponConfig* weapon)
{
    if (weapon != nullptr) SetWeapon(weapon);
}

void SquadWeaponManager::HandleSquadDied()
{
    // Also keeps a gun chosen after the squad's death from firing until the next fight starts. The
    // bullet override stays.
    _autoFireRequested = false;
    if (_weapon) _weapon->StopFiring();
}

void SquadWeaponManager::HandleLevelFinished()
{
    _autoFireRequested = false;
    if (_weapon) _weapon->StopFiring();
    // Won or lost, the level's bullet override ends here.
    RestoreProjectile(_currentWeaponConfig);
}

} // namespace game
