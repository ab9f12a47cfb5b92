/*
 * Wires a squad member's parts to it at creation and keeps it registered with the gameplay root's
 * spawner while it is enabled. Missing parts are skipped, so a partly equipped template still
 * works.
 */
#include "game/squad/Player.h"

#include "game/core/GameManager.h"
#include "game/squad/PlayerAnimationController.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace game {

namespace {

// Members register with the spawner the gameplay root holds, which is not always the one that made them.
SquadPlayerSpawner* SceneSpawner()
{
    GameManager* root = GameManager::Instance();
    return root != nullptr ? root->SquadSpawner() : nullptr;
}

} // namespace

void Player::Awake()
{
    if (PlayerHealth* health = Health()) health->Configure(this);
    PlayerAnimationController* animation = AnimationController();
    engine::Animator* memberAnimator = Animator();
    // The controller is wired only when both exist, whereas the gun handler below is configured
    // regardless and may be handed nullptr for either.
    if (animation != nullptr && memberAnimator != nullptr) {
        animation->SetOwner(this);
        animation->Configure(memberAnimator);
    }
    if (IWeaponHandler* weapon = WeaponHandler()) {
        weapon->SetOwner(this);
        weapon->Configure(animation, memberAnimator);
    }
}

void Player::OnEnable()
{
    // The spawner is looked up on each call, not stored; without a gameplay root nothing is
    // registered.
    if (SquadPlayerSpawner* spawner = SceneSpawner()) spawner->RegisterPlayer(this);
}

void Player::OnDisable()
{
    if (SquadPlayerSpawner* spawner = SceneSpawner()) spawner->UnregisterPlayer(this);
}

} // namespace game
