#pragma once
// Asks the squad to add a character of the roster when it is shot down.

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

class AddPlayerPowerup : public ShootablePickup {
public:
    std::string playerId;                          // the roster's character id
    bool keepAddedPlayerOnWin = false;             // passed on with the request
    engine::Ref<engine::GameObject> destroyEffect; // child released when the pickup goes; optional
    float destroyEffectLifetime = 1.5f;            // seconds; 0 or less: the effect stays

    // The id and keepOnWin always; hit points only when above 0; then a reset.
    void ApplyConfig(const std::string& newPlayerId, int32_t overrideHitPoints, bool keepOnWin);

    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Activate() override;

private:
    std::string _templatePlayerId;
    bool _templateKeepAddedPlayerOnWin = false;
    float _templateDestroyEffectLifetime = 1.5f;
};

} // namespace game
