/*
 * Raises the game's notices on behalf of the code where something happens. Most raisers pass their
 * arguments straight on, while a few first drop calls that carry nothing to report: an absent
 * member, a non-positive amount or a blank character id. Handlers run inside the raiser, so
 * whatever they change is already in effect when it returns. The file also sums the handlers of
 * all notices for diagnostics.
 */
#include "game/core/EventManager.h"

#include <algorithm>

namespace game {
namespace {

// Empty text counts as blank too, because all_of is true for an empty range. The characters are
// listed explicitly, so the result does not depend on the locale and a negative char needs no
// cast, as it would with std::isspace.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        switch (c) {
        case ' ': case '\t': case '\n': case '\r': case '\v': case '\f': return true;
        default: return false;
        }
    });
}

} // namespace

void EventManager::TriggerMainMenuSceneShown() { OnMainMenuSceneShown.Raise(); }
void EventManager::TriggerGameplaySceneShown() { OnGameplaySceneShown.Raise(); }
void EventManager::TriggerGameStarted() { OnGameStarted.Raise(); }
void EventManager::TriggerLevelStarted() { OnLevelStarted.Raise(); }
void EventManager::TriggerFightStarted() { OnFightStarted.Raise(); }
// Raises only this notice; the completed and failed notices have raisers of their own and do not
// follow from the success flag here.
void EventManager::TriggerLevelEnded(bool success) { OnLevelEnded.Raise(success); }
void EventManager::TriggerLevelCompleted() { OnLevelCompleted.Raise(); }
void EventManager::TriggerLevelFailed() { OnLevelFailed.Raise(); }
void EventManager::TriggerLevelCompletionResolved(bool firstClear) { OnLevelCompletionResolved.Raise(firstClear); }
void EventManager::TriggerLevelCleanupRequested() { OnLevelCleanupRequested.Raise(); }
void EventManager::TriggerCurrencyChanged(int32_t amount) { OnCurrencyChanged.Raise(amount); }

// A member's Ref tests false once its destruction has completed at the end of a frame.
void EventManager::TriggerPlayerHealthChanged(engine::Ref<Player> player, int32_t current, int32_t max)
{
    if (!player) return;
    OnPlayerHealthChanged.Raise(player, current, max);
}

void EventManager::TriggerPlayerDied(engine::Ref<Player> player)
{
    // This tests whether the member object still exists, not its health, so a member that has just
    // died is still reported.
    if (!player) return;
    OnPlayerDied.Raise(player);
}

void EventManager::TriggerSquadDied() { OnSquadDied.Raise(); }
void EventManager::TriggerSquadStrafeChanged(float direction) { OnSquadStrafeChanged.Raise(direction); }

void EventManager::TriggerClonesAdded(int32_t amount)
{
    // Handlers can rely on a positive amount. A shrinking formation is reported through
    // TriggerClonesRemoved, also with a positive amount: losing 3 clones is 3, not -3.
    if (amount <= 0) return;
    OnClonesAdded.Raise(amount);
}

void EventManager::TriggerClonesRemoved(int32_t amount)
{
    if (amount <= 0) return;
    OnClonesRemoved.Raise(amount);
}

void EventManager::TriggerTargetedPlayerDamaged(engine::Ref<Player> target, int32_t amount)
{
    // Both conditions must hold for a hit to be reported, so a hit of 0 on a living member and a
    // hit of 5 on a destroyed one are both dropped.
    if (amount <= 0 || !target) return;
    OnTargetedPlayerDamaged.Raise(target, amount);
}

// The config pointer is forwarded without a test here and in the next three raisers, so handlers
// must cope with nullptr.
void EventManager::TriggerWeaponFired(WeaponConfig* config) { OnWeaponFired.Raise(config); }
void EventManager::TriggerWeaponChanged(WeaponConfig* config) { OnWeaponChanged.Raise(config); }
void EventManager::TriggerWeaponChangeRequested(WeaponConfig* config) { OnWeaponChangeRequested.Raise(config); }
void EventManager::TriggerProjectileOverrideRequested(ProjectileConfig* config) { OnProjectileOverrideRequested.Raise(config); }
void EventManager::TriggerEnemySpawned() { OnEnemySpawned.Raise(); }
void EventManager::TriggerEnemyDied() { OnEnemyDied.Raise(); }
void EventManager::TriggerPowerupConsumed(engine::GameObject& instance) { OnPowerupConsumed.Raise(instance); }

void EventManager::TriggerAddPlayerRequested(const std::string& playerId, bool keepOnWin)
{
    if (IsBlank(playerId)) return;
    OnAddPlayerRequested.Raise(playerId, keepOnWin);
}

// Unlike the added and removed notices, this is a signed request: negative values and 0 reach the
// handlers as well.
void EventManager::TriggerCloneCountChangeRequested(int32_t delta) { OnCloneCountChangeRequested.Raise(delta); }

void EventManager::TriggerFormationOperationRequested(FormationOperation operation, float value)
{
    // The value is not checked against the operation, so a handler that divides has to deal with 0
    // itself.
    OnFormationOperationRequested.Raise(operation, value);
}

void EventManager::TriggerUiButtonClicked() { OnUiButtonClicked.Raise(); }
void EventManager::TriggerLevelCompleteNextClicked() { OnLevelCompleteNextClicked.Raise(); }
void EventManager::TriggerLevelCompleteX2Clicked() { OnLevelCompleteX2Clicked.Raise(); }
void EventManager::TriggerLevelFailedRetryClicked() { OnLevelFailedRetryClicked.Raise(); }
void EventManager::TriggerLevelFailedHomeClicked() { OnLevelFailedHomeClicked.Raise(); }

std::size_t EventManager::TotalHandlerCount()
{
    // The list is kept by hand: a notice added to the class must be added here too, or its
    // handlers go missing from the total. As an example, an enabled GameManager contributes 2, one
    // for OnFightStarted and one for OnLevelEnded, and 0 after OnDisable clears its subscriptions.
    const std::size_t counts[] = {
        OnMainMenuSceneShown.HandlerCount(),
        OnGameplaySceneShown.HandlerCount(),
        OnGameStarted.HandlerCount(),
        OnLevelStarted.HandlerCount(),
        OnFightStarted.HandlerCount(),
        OnLevelEnded.HandlerCount(),
        OnLevelCompleted.HandlerCount(),
        OnLevelFailed.HandlerCount(),
        OnLevelCompletionResolved.HandlerCount(),
        OnLevelCleanupRequested.HandlerCount(),
        OnCurrencyChanged.HandlerCount(),
        OnPlayerHealthChanged.HandlerCount(),
        OnPlayerDied.HandlerCount(),
        OnSquadDied.HandlerCount(),
        OnSquadStrafeChanged.HandlerCount(),
        OnClonesAdded.HandlerCount(),
        OnClonesRemoved.HandlerCount(),
        OnTargetedPlayerDamaged.HandlerCount(),
        OnWeaponFired.HandlerCount(),
        OnWeaponChanged.HandlerCount(),
        OnWeaponChangeRequested.HandlerCount(),
        OnProjectileOverrideRequested.HandlerCount(),
        OnEnemySpawned.HandlerCount(),
        OnEnemyDied.HandlerCount(),
        OnPowerupConsumed.HandlerCount(),
        OnAddPlayerRequested.HandlerCount(),
        OnCloneCountChangeRequested.HandlerCount(),
        OnFormationOperationRequested.HandlerCount(),
        OnUiButtonClicked.HandlerCount(),
        OnLevelCompleteNextClicked.HandlerCount(),
        OnLevelCompleteX2Clicked.HandlerCount(),
        OnLevelFailedRetryClicked.HandlerCount(),
        OnLevelFailedHomeClicked.HandlerCount(),
    };
    std::size_t total = 0;
    for (std::size_t c : counts) total += c;
    return total;
}

} // namespace game
