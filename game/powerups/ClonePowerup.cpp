/*
 * Counts hits into a signed score and turns it into a clone request when the squad touches the
 * gate. TakeDamage raises _currentPoints, OnTriggerEnter sends it, and CleanupAfterUse either
 * resets the gate or retires it. _applied and _levelEnded block both entry points, hits and
 * contacts.
 */
#include "game/powerups/ClonePowerup.h"

#include "engine/anim/AnimationClipPlayer.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/PickupEffects.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {

void ClonePowerup::Awake()
{
    // Subscribed until OnDestroy rather than OnDisable, so a gate that is switched off still
    // learns of the level's end.
    _subscriptions.Add<&ClonePowerup::HandleLevelEnded>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&ClonePowerup::HandleLevelEnded>(EventManager::OnLevelFailed, this);
    ResetState();
}

void ClonePowerup::OnDestroy() { _subscriptions.Clear(); }

void ClonePowerup::HandleLevelEnded() { _levelEnded = true; }

void ClonePowerup::ApplyConfig(int32_t overrideStartPoints)
{
    // Stored as the start value as well, so a gate that resets after use returns to the placed
    // value.
    startPoints = overrideStartPoints;
    _applied = false;
    _currentPoints = overrideStartPoints;
    UpdatePointsDisplay();
}

void ClonePowerup::ResetState()
{
    _applied = false;
    _currentPoints = startPoints;
    UpdatePointsDisplay();
}

// PlayDestroyEffect empties destroyEffect when it lets the effect go, and the gate then no longer
// matches its template. The retiring path leaves the reference in place.
bool ClonePowerup::CanBeReused() const { return destroyEffect == _templateDestroyEffect; }

void ClonePowerup::RememberTemplateState()
{
    _templateStartPoints = startPoints;
    _templateDestroyOnUse = destroyOnUse;
    _templateDestroyEffectDuration = destroyEffectDuration;
    _templateDestroyEffect = destroyEffect;
}

void ClonePowerup::RestoreTemplateState()
{
    startPoints = _templateStartPoints;
    destroyOnUse = _templateDestroyOnUse;
    destroyEffectDuration = _templateDestroyEffectDuration;
    // ResetState does not touch this flag, so a gate that merely starts over stays inert after the
    // level's end.
    _levelEnded = false;
    if (engine::AnimationClipPlayer* player = hitAnimation.Get()) player->Stop();
    ResetState();
}

void ClonePowerup::TakeDamage(int amount)
{
    // The amount only has to be positive: a hit of 50 adds one point, and a gate at -3 needs four
    // hits to reach 1.
    if (amount <= 0 || _applied || _levelEnded) return;
    // No upper bound in play; the counter only stops short of wrapping.
    if (_currentPoints < INT32_MAX) ++_currentPoints;
    UpdatePointsDisplay();
    PlayHitAnimation();
}

void ClonePowerup::OnTriggerEnter(engine::Collider& other)
{
    if (_applied || _levelEnded || !other.gameObject().CompareTag(GlobalConstants::Player)) return;
    // A score of 0 sends no request, but the gate still counts as used.
    if (_currentPoints != 0) EventManager::TriggerCloneCountChangeRequested(_currentPoints);
    // A gate that goes takes its effect along to wherever it goes; a reusable one leaves it here.
    if (!destroyOnUse) PlayDestroyEffect();
    // Set before the clean-up, because a reusable gate clears it again there through ResetState.
    _applied = true;
    CleanupAfterUse();
}

void ClonePowerup::UpdatePointsDisplay()
{
    engine::WorldLabel* label = pointsLabel.Get();
    if (label == nullptr) return;
    // A negative number brings its own sign, and 0 is shown without one.
    label->text = _currentPoints > 0 ? "+" + std::to_string(_currentPoints) : std::to_string(_currentPoints);
    UpdateVisualState();
}

void ClonePowerup::UpdateVisualState()
{
    if (engine::GameObject* positive = positiveVisual.Get()) positive->SetActive(_currentPoints >= 0);
    if (engine::GameObject* negative = negativeVisual.Get()) negative->SetActive(_currentPoints < 0);
}

void ClonePowerup::PlayHitAnimation()
{
    engine::AnimationClipPlayer* player = hitAnimation.Get();
    if (player == nullptr || hitAnimationName.empty()) return;
    // Stopped first, so that a hit during a running clip starts it again.
    player->Stop();
    player->Play(hitAnimationName);
}

void ClonePowerup::PlayDestroyEffect()
{
    engine::GameObject* effect = destroyEffect.Get();
    if (effect == nullptr) return;
    // Off and on again, so an effect that is already showing starts over.
    effect->SetActive(false);
    ReleaseEffect(*effect, destroyEffectDuration);
    // Released into the world: a reusable gate has none for its later passes.
    destroyEffect.Reset();
}

void ClonePowerup::CleanupAfterUse()
{
    if (!destroyOnUse) {
        ResetState();
        return;
    }
    // Announced before the gate is retired, while listeners can still be given its object.
    EventManager::TriggerPowerupConsumed(gameObject());
    engine::GameObject* effect = destroyEffect.Get();
    if (effect != nullptr) effect->SetActive(false); // off and on again: one already showing starts over
    RetirePickup(gameObject(), effect, destroyEffectDuration);
}

} // namespace game
