#include "game/combat/AutoFireWeapon.h"

#include <algorithm>
#include <utility>

#include "game/combat/WeaponFireUtility.h"

namespace game {

AutoFireWeapon::AutoFireWeapon(WeaponConfig* config, FiredCallback onFired, int32_t maxCatchUpShotsPerTick)
    : _config(config), _onFiredCallback(std::move(onFired)), _maxCatchUpShotsPerTick(std::max(1, maxCatchUpShotsPerTick))
{
}

void AutoFireWeapon::SetOwner(engine::GameObject* firePoint) { _firePoint = firePoint; }

void AutoFireWeapon::Tick(float deltaTime)
{
    if (!_isFiring || _config == nullptr || _config->projectileConfig == nullptr || !(_config->fireRate > 0.0f)) return;

    const float interval = 1.0f / _config->fireRate;
    // Time past the cap is lost, so one long frame cannot release a burst of volleys.
    const float cap = interval * static_cast<float>(_maxCatchUpShotsPerTick);
    _fireTimer = std::min(_fireTimer + deltaTime, cap);

    int32_t shots = 0;
    // A volley handler may stop this clock (the squad died, the weapon was replaced).
    while (_isFiring && _fireTimer >= interval && shots < _maxCatchUpShotsPerTick) {
        _fireTimer -= interval;
        ++shots;
        Fire();
    }
}

void AutoFireWeapon::Fire()
{
    if (_config == nullptr) return;
    if (engine::GameObject* point = _firePoint.Get()) WeaponFireUtility::SpawnShot(_config, point);
    if (_onFiredCallback) _onFiredCallback();
}

} // namespace game
