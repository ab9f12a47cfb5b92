#pragma once
// The game's event hub: one typed notice per thing that happens, so components tell each other
// what happened without holding references to each other.
//
// A component adds its handlers to its engine::Subscriptions when it is enabled and clears the set
// when it is disabled (pickups: when created and destroyed), e.g.
//   _subscriptions.Add<&GameManager::HandleFightStarted>(EventManager::OnFightStarted, this); // OnEnable
//   _subscriptions.Clear();                                                                 // OnDisable
// The place where something happens calls the raiser (TriggerFightStarted); every handler runs at
// once, in subscription order, before the raiser returns. The lists are process-wide and survive
// scene loads. Adding and removing are lock-free and safe from any thread; raising is main-thread
// only, allocates nothing and takes no lock (see engine/core/Notice.h).
//
// Arguments handed to handlers are valid for the call: a WeaponConfig / ProjectileConfig is the shared
// record owned by the content database (may be nullptr); the pickup's GameObject is alive during the
// raise; a Player is a weak reference that tests false once the member is destroyed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Notice.h"
#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/Records.h"

namespace game {

class Player;

class EventManager {
public:
    EventManager() = delete;

    // ---- scenes and level flow ----
    static constinit inline engine::Notice<> OnMainMenuSceneShown;                // the main menu has started
    static constinit inline engine::Notice<> OnGameplaySceneShown;                // the gameplay scene has started
    static constinit inline engine::Notice<> OnGameStarted;                       // gameplay ready: the level may start
    static constinit inline engine::Notice<> OnLevelStarted;                      // a level has begun
    static constinit inline engine::Notice<> OnFightStarted;                      // the fight button was pressed
    static constinit inline engine::Notice<bool> OnLevelEnded;                    // success: true on a win
    static constinit inline engine::Notice<> OnLevelCompleted;                    // the level is won
    static constinit inline engine::Notice<> OnLevelFailed;                       // the level is lost
    static constinit inline engine::Notice<bool> OnLevelCompletionResolved;       // firstClear: the frontier was won
    static constinit inline engine::Notice<> OnLevelCleanupRequested;             // clear the finished level's leftovers
    static constinit inline engine::Notice<int32_t> OnCurrencyChanged;            // the new coin balance, not a change

    // ---- squad ----
    static constinit inline engine::Notice<engine::Ref<Player>, int32_t, int32_t> OnPlayerHealthChanged; // member, current, max
    static constinit inline engine::Notice<engine::Ref<Player>> OnPlayerDied;     // one member died
    static constinit inline engine::Notice<> OnSquadDied;                         // no member is alive
    static constinit inline engine::Notice<float> OnSquadStrafeChanged;           // sideways direction
    static constinit inline engine::Notice<int32_t> OnClonesAdded;                // the formation grew by amount
    static constinit inline engine::Notice<int32_t> OnClonesRemoved;              // the formation shrank by amount
    static constinit inline engine::Notice<engine::Ref<Player>, int32_t> OnTargetedPlayerDamaged; // struck member, amount

    // ---- weapons and enemies ----
    static constinit inline engine::Notice<WeaponConfig*> OnWeaponFired;          // one volley of this gun
    static constinit inline engine::Notice<WeaponConfig*> OnWeaponChanged;        // the squad's gun is now this
    static constinit inline engine::Notice<WeaponConfig*> OnWeaponChangeRequested; // switch the squad's gun
    static constinit inline engine::Notice<ProjectileConfig*> OnProjectileOverrideRequested; // fire this bullet from now on
    static constinit inline engine::Notice<> OnEnemySpawned;                      // an enemy left the pool
    static constinit inline engine::Notice<> OnEnemyDied;                         // an enemy's health reached zero

    // ---- pickups and gates ----
    static constinit inline engine::Notice<engine::GameObject&> OnPowerupConsumed; // the used-up pickup's object
    static constinit inline engine::Notice<const std::string&, bool> OnAddPlayerRequested; // character id, keepOnWin
    static constinit inline engine::Notice<int32_t> OnCloneCountChangeRequested;  // change the clone count by delta
    static constinit inline engine::Notice<FormationOperation, float> OnFormationOperationRequested; // operation, value

    // ---- screens ----
    static constinit inline engine::Notice<> OnUiButtonClicked;                   // any button (click sound)
    static constinit inline engine::Notice<> OnLevelCompleteNextClicked;          // claim on the level-complete panel
    static constinit inline engine::Notice<> OnLevelCompleteX2Clicked;            // double reward on that panel
    static constinit inline engine::Notice<> OnLevelFailedRetryClicked;           // retry on the level-failed panel
    static constinit inline engine::Notice<> OnLevelFailedHomeClicked;            // home on the level-failed panel

    // ---- raisers: main thread ----
    static void TriggerMainMenuSceneShown();
    static void TriggerGameplaySceneShown();
    static void TriggerGameStarted();
    static void TriggerLevelStarted();
    static void TriggerFightStarted();
    static void TriggerLevelEnded(bool success);
    static void TriggerLevelCompleted();
    static void TriggerLevelFailed();
    static void TriggerLevelCompletionResolved(bool firstClear);
    static void TriggerLevelCleanupRequested();
    static void TriggerCurrencyChanged(int32_t amount);
    static void TriggerPlayerHealthChanged(engine::Ref<Player> player, int32_t current, int32_t max); // refused: absent member
    static void TriggerPlayerDied(engine::Ref<Player> player);                                      // refused: absent member
    static void TriggerSquadDied();
    static void TriggerSquadStrafeChanged(float direction);
    static void TriggerClonesAdded(int32_t amount);                                 // refused: amount <= 0
    static void TriggerClonesRemoved(int32_t amount);                               // refused: amount <= 0
    static void TriggerTargetedPlayerDamaged(engine::Ref<Player> target, int32_t amount); // refused: amount <= 0, absent member
    static void TriggerWeaponFired(WeaponConfig* config);
    static void TriggerWeaponChanged(WeaponConfig* config);
    static void TriggerWeaponChangeRequested(WeaponConfig* config);
    static void TriggerProjectileOverrideRequested(ProjectileConfig* config);
    static void TriggerEnemySpawned();
    static void TriggerEnemyDied();
    static void TriggerPowerupConsumed(engine::GameObject& instance);
    static void TriggerAddPlayerRequested(const std::string& playerId, bool keepOnWin); // refused: blank id
    static void TriggerCloneCountChangeRequested(int32_t delta);
    static void TriggerFormationOperationRequested(FormationOperation operation, float value);
    static void TriggerUiButtonClicked();
    static void TriggerLevelCompleteNextClicked();
    static void TriggerLevelCompleteX2Clicked();
    static void TriggerLevelFailedRetryClicked();
    static void TriggerLevelFailedHomeClicked();

    // ---- diagnostics ----
    // Handlers subscribed to all notices together; 0 once every subscriber has gone. Main thread.
    static std::size_t TotalHandlerCount();
};

} // namespace game
