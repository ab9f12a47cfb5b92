#pragma once
// An obstacle that soaks up shots: at zero points it does nothing but announce the use, whether
// it is then destroyed or reset.

#include <cstdint>

#include "game/powerups/ShootablePickup.h"

namespace game {

class EmptyPowerup : public ShootablePickup {
public:
    // Hit points only when above 0; then a reset.
    void ApplyConfig(int32_t overrideHitPoints);

protected:
    void Activate() override;
};

} // namespace game
