#include "game/combat/SquadWeaponManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/combat/AutoFireWeapon.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EventManager.h"

namespace game {

namespace {
engine::Ref<SquadWeaponManager> s_instance;
}

SquadWeaponManager* SquadWeaponManager::Instance() { return s_instance.Get(); }

// ---- lifecycle ----

void SquadWeaponManager::Awake()
{
    if (SquadWeaponManager* current = Instance(); current != nullptr && current != this) {
        world().Destroy(gameObject());
        return;
    }
    s_instance = this;
}

void SquadWeaponManager::OnEnable()
{
    EventManager::OnLevelStarted.Add<&SquadWeaponManager::HandleLevelStarted>(this);
    EventManager::OnFightStarted.Add<&SquadWeaponManager::HandleFightStarted>(this);
    EventManager::OnWeaponChangeRequested.Add<&SquadWeaponManager::HandleWeaponChangeRequested>(this);
    EventManager::OnSquadDied.Add<&SquadWeaponManager::HandleSquadDied>(this);
    EventManager::OnLevelCompleted.Add<&SquadWeaponManager::HandleLevelFinished>(this);
    EventManager::OnLevelFailed.Add<&SquadWeaponManager::HandleLevelFinished>(this);
    EventManager::OnProjectileOverrideRequested.Add<&SquadWeaponManager::HandleProjectileOverrideRequested>(this);
}

void SquadWeaponManager::OnDisable()
{
    EventManager::OnLevelStarted.Remove<&SquadWeaponManager::HandleLevelStarted>(this);
    EventManager::OnFightStarted.Remove<&SquadWeaponManager::HandleFightStarted>(this);
    EventManager::OnWeaponChangeRequested.Remove<&SquadWeaponManager::HandleWeaponChangeRequested>(this);
    EventManager::OnSquadDied.Remove<&SquadWeaponManager::HandleSquadDied>(this);
    EventManager::OnLevelCompleted.Remove<&SquadWeaponManager::HandleLevelFinished>(this);
    EventManager::OnLevelFailed.Remove<&SquadWeaponManager::HandleLevelFinished>(this);
    EventManager::OnProjectileOverrideRequested.Remove<&SquadWeaponManager::HandleProjectileOverrideRequested>(this);
    RestoreAllProjectiles();
}

void SquadWeaponManager::OnDestroy()
{
    if (Instance() == this) s_instance.Reset();
}

void SquadWeaponManager::Start()
{
    ApplyFireBudgets();
    if (startingWeapon == nullptr) return;
    WeaponVisualPoolManager::Instance()->PreloadWeapon(startingWeapon);
    CacheDefaultProjectile(startingWeapon);
    SetWeapon(startingWeapon);
}

void SquadWeaponManager::Update()
{
    if (!_weapon) return;
    // Scaled time: a paused game (time scale 0) neither accumulates nor fires.
    _ticking = true;
    _weapon->Tick(world().time().deltaTime);
    _ticking = false;
    _replacedWhileTicking.clear();
}

// ---- weapon selection ----

void SquadWeaponManager::SetWeapon(WeaponConfig* weapon)
{
    if (weapon == nullptr) return;
    ApplyFireBudgets();
    // A bullet override lasts only as long as the gun it was put on.
    RestoreProjectile(_currentWeaponConfig);
    _currentWeaponConfig = weapon;
    WeaponVisualPoolManager::Instance()->PreloadWeapon(weapon);
    CacheDefaultProjectile(weapon);

    auto clock = std::make_unique<AutoFireWeapon>(
        weapon, [weapon] { EventManager::TriggerWeaponFired(weapon); }, maxCatchUpShotsPerTick);
    if (_autoFireRequested) clock->StartFiring();
    if (_weapon) {
        _weapon->StopFiring();
        if (_ticking) _replacedWhileTicking.push_back(std::move(_weapon));
    }
    _weapon = std::move(clock);
    EventManager::TriggerWeaponChanged(weapon);
}

void SquadWeaponManager::ApplyFireBudgets()
{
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
    for (const auto& [weapon, bullet] : _defaultProjectileConfigs) weapon->projectileConfig = bullet;
}

void SquadWeaponManager::HandleProjectileOverrideRequested(ProjectileConfig* bullet)
{
    if (_currentWeaponConfig == nullptr || bullet == nullptr) return;
    CacheDefaultProjectile(_currentWeaponConfig);
    // The record is shared: every reader fires the new bullet from its next volley on.
    _currentWeaponConfig->projectileConfig = bullet;
}

// ---- level flow ----

void SquadWeaponManager::HandleLevelStarted()
{
    RestoreProjectile(_currentWeaponConfig);
    if (startingWeapon != nullptr && startingWeapon != _currentWeaponConfig) SetWeapon(startingWeapon);
}

void SquadWeaponManager::HandleFightStarted()
{
    _autoFireRequested = true;
    if (_weapon) _weapon->StartFiring();
}

void SquadWeaponManager::HandleWeaponChangeRequested(WeaponConfig* weapon)
{
    if (weapon != nullptr) SetWeapon(weapon);
}

void SquadWeaponManager::HandleSquadDied()
{
    _autoFireRequested = false;
    if (_weapon) _weapon->StopFiring();
}

void SquadWeaponManager::HandleLevelFinished()
{
    _autoFireRequested = false;
    if (_weapon) _weapon->StopFiring();
    RestoreProjectile(_currentWeaponConfig);
}

} // namespace game
