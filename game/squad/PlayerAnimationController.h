#pragma once
// Drives one soldier's animator (a squad member's or a clone's) through the character state
// machine's parameters: the gun family, shots, the squad's sideways strafe, the owner's death and
// a won level. After a death or a victory has been shown, the next level start puts the soldier
// back into its idle combat state. Without an animator every operation does nothing.

#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace game {

class Player;

class PlayerAnimationController : public engine::Component {
public:
    // ---- parameters and states of the character state machine, hashed once per process ----
    static inline const int WeaponTypeHash = engine::Animator::StringToHash("WeaponType"); // int: WeaponType value
    static inline const int FireHash = engine::Animator::StringToHash("Fire");             // trigger: one shot
    static inline const int StrafeHash = engine::Animator::StringToHash("Strafe");         // float: sideways blend
    static inline const int DeathHash = engine::Animator::StringToHash("Die");             // trigger
    static inline const int VictoryHash = engine::Animator::StringToHash("Victory");       // trigger
    static constexpr std::string_view DefaultCombatState = "Pistol Idle"; // played on layer 0 at the reset

    // ---- wired ----
    engine::Ref<engine::Animator> animator; // set by the member, the clone or Configure
    engine::Ref<Player> ownerPlayer;        // the member whose death this shows; clones have none

    void Configure(engine::Animator* soldierAnimator); // sets animator (nullptr: none)
    void SetOwner(Player* player);                     // sets ownerPlayer

    // ---- driven by the gun handler and the clone ----
    void SetWeapon(int weaponType); // int "WeaponType" = weaponType (Pistol 0, Rifle 1, Shotgun 2)
    void PlayFire();                // trigger "Fire"
    void SetStrafe(float direction); // float "Strafe" = direction

    // True once a death or victory has been shown, until the next level start resets the animator.
    bool RequiresReset() const { return _requiresReset; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandlePlayerDied(engine::Ref<Player> player);
    void HandleLevelCompleted();
    void HandleLevelStarted();
    void HandleSquadStrafeChanged(float direction);

    bool _requiresReset = false;
    engine::Subscriptions _subscriptions;
};

} // namespace game
