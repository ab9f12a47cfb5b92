/*
 * Requests a new squad member by event when the pickup is used. Activate sends the request between
 * the base class's BeginUse and FinishUse, while the template pair saves the authored values and
 * puts them back for reuse.
 */
#include "game/powerups/AddPlayerPowerup.h"

#include "engine/platform/Log.h"
#include "game/core/EventManager.h"

namespace game {

void AddPlayerPowerup::ApplyConfig(const std::string& newPlayerId, int32_t overrideHitPoints, bool keepOnWin)
{
    playerId = newPlayerId;
    // An override of 0 or less keeps the current hit points; the reset follows once the new values
    // are in.
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    keepAddedPlayerOnWin = keepOnWin;
    ResetState();
}

void AddPlayerPowerup::RememberTemplateState()
{
    ShootablePickup::RememberTemplateState();
    _templatePlayerId = playerId;
    _templateKeepAddedPlayerOnWin = keepAddedPlayerOnWin;
    _templateDestroyEffectLifetime = destroyEffectLifetime;
}

void AddPlayerPowerup::RestoreTemplateState()
{
    playerId = _templatePlayerId;
    keepAddedPlayerOnWin = _templateKeepAddedPlayerOnWin;
    destroyEffectLifetime = _templateDestroyEffectLifetime;
    ShootablePickup::RestoreTemplateState();
}

void AddPlayerPowerup::Activate()
{
    if (!BeginUse()) return;
    // An empty id, or one made of blanks, sends no request, yet the pickup is still finished
    // below.
    if (playerId.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
        engine::Log::Warning("AddPlayerPowerup is missing a player id.");
    else
        EventManager::TriggerAddPlayerRequested(playerId, keepAddedPlayerOnWin);
    FinishUse(destroyEffect.Get(), destroyEffectLifetime);
}

} // namespace game
