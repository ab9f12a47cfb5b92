#pragma once
// Gives the squad another bullet, until its gun changes or the level ends, when it is shot down.

#include <cstdint>

#include "game/core/Records.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

class BulletChangePowerup : public ShootablePickup {
public:
    ProjectileConfig* projectileConfig = nullptr; // the bullet handed over; a record of the content

    // The bullet only when given; hit points only when above 0; then a reset.
    void ApplyConfig(ProjectileConfig* config, int32_t overrideHitPoints);

    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Activate() override;

private:
    ProjectileConfig* _templateProjectileConfig = nullptr;
};

} // namespace game
