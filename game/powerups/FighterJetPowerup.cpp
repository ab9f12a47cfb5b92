/*
 * Runs the air strike as a routine that moves the jet frame by frame and drops the bomb on the
 * way. Activate takes the pickup out of sight and either starts that routine or, without a jet,
 * detonates at once; both ways finish in CompleteUse, which retires or resets the pickup.
 * _strikeRoutine and _spawnedJet hold what is under way, and CallOffStrike clears both, whether
 * the level ends, the object is disabled or the template state is restored.
 */
#include "game/powerups/FighterJetPowerup.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "engine/visual/Renderer.h"
#include "game/powerups/PickupEffects.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {

void FighterJetPowerup::ApplyConfig(int32_t overrideHitPoints, float overrideRadius)
{
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    if (overrideRadius > 0.0f) explosionRadius = overrideRadius;
    ResetState();
}

void FighterJetPowerup::OnReset()
{
    _dropTriggered = false;
    ShowPowerupVisuals();
}

void FighterJetPowerup::RememberTemplateState()
{
    ShootablePickup::RememberTemplateState();
    _templateExplosionRadius = explosionRadius;
}

void FighterJetPowerup::RestoreTemplateState()
{
    // The strike goes before the reset: a routine left running would later drop its bomb and
    // complete a use on a pickup that already stands ready again.
    CallOffStrike();
    explosionRadius = _templateExplosionRadius;
    ShootablePickup::RestoreTemplateState();
}

void FighterJetPowerup::OnLevelEnded() { CallOffStrike(); }

void FighterJetPowerup::OnDisable() { CallOffStrike(); }

void FighterJetPowerup::CallOffStrike()
{
    if (_strikeRoutine.IsRunning()) StopRoutine(_strikeRoutine);
    _strikeRoutine.Reset();
    CleanupJet();
}

void FighterJetPowerup::Activate()
{
    if (!BeginUse()) return;
    _dropTriggered = false;
    // Before the strike: a lane holding the pickup moves its next item up while the jet flies.
    AnnounceConsumed();
    // Only the visuals go. The object itself has to stay active, because OnDisable calls off the
    // strike.
    HidePowerupVisuals();
    const engine::Vector3 dropPoint = transform().GetPosition();
    if (!jetPrefab.IsValid()) {
        engine::Log::Warning("FighterJetPowerup is missing jetPrefab. Falling back to immediate detonation.");
        DetonateAt(dropPoint);
        CompleteUse();
        return;
    }
    _strikeRoutine = StartRoutine(RunJetStrike(dropPoint));
}

engine::Routine FighterJetPowerup::RunJetStrike(engine::Vector3 dropPoint)
{
    const float duration = std::max(0.1f, jetFlightDuration);
    // A share of 0 drops the bomb on the first pass, a share of 1 when the jet reaches its end
    // point.
    const float dropTime = std::clamp(bombDropNormalizedTime, 0.0f, 1.0f);
    const engine::Vector3 start = dropPoint + jetStartOffset;
    const engine::Vector3 end = dropPoint + jetEndOffset;
    // The jet is only for show: when the template is not found, the timing, the bomb and the end
    // of the use run the same without it.
    if (const engine::Template jet = engine::TemplateLibrary::Find(jetPrefab))
        _spawnedJet = world().System<engine::Assets>().Instantiate(jet, start, engine::Quaternion::Identity());
    const engine::Vector3 heading = (end - start).Normalized();
    // Equal start and end offsets give no direction to look along, so the jet then keeps its
    // identity rotation.
    if (engine::GameObject* jet = _spawnedJet.Get(); jet != nullptr && heading.SqrLength() > 0.0001f)
        jet->transform().SetRotation(engine::Quaternion::LookRotation(heading));

    float elapsed = 0.0f;
    for (;;) {
        // The end is tested before time advances, so the jet is seen at its end point for a frame
        // and the bomb has dropped before the use completes. With 1.5 s and a share of 0.5 it
        // drops on the first frame at or past 0.75 s; one long frame of 2 s clamps t to 1 and
        // still drops it.
        if (elapsed >= duration) {
            CleanupJet();
            CompleteUse();
            _strikeRoutine.Reset();
            co_return;
        }
        if (_levelEnded) {
            CleanupJet();
            _strikeRoutine.Reset();
            co_return;
        }
        elapsed += world().time().deltaTime;
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        if (engine::GameObject* jet = _spawnedJet.Get()) jet->transform().SetPosition(start + (end - start) * t);
        if (!_dropTriggered && t >= dropTime) {
            _dropTriggered = true;
            PlayEffectAt(world(), bombDropEffect, dropPoint, effectLifetime);
            DetonateAt(dropPoint);
        }
        co_await engine::NextFrame();
    }
}

void FighterJetPowerup::DetonateAt(engine::Vector3 centre)
{
    // The effect plays even when there is no enemy pool and the blast itself is skipped.
    PlayEffectAt(world(), explosionEffect, centre, effectLifetime);
    if (!KillEnemiesInRadius(centre, explosionRadius, _enemyBuffer))
        engine::Log::Warning("FighterJetPowerup detonation skipped because EnemyPoolManager.Instance is null.");
}

void FighterJetPowerup::CompleteUse()
{
    if (destroyOnUse)
        RetirePickup(gameObject(), nullptr, 0.0f);
    else
        ResetState();
}

void FighterJetPowerup::CleanupJet()
{
    if (engine::GameObject* jet = _spawnedJet.Get()) world().Destroy(*jet);
    _spawnedJet = nullptr;
}

void FighterJetPowerup::HidePowerupVisuals()
{
    // HidePowerupVisuals and ShowPowerupVisuals must choose the same branch, or one would not undo
    // the other; powerupVisualRoot should therefore not change between them.
    if (engine::GameObject* root = powerupVisualRoot.Get())
        root->SetActive(false);
    else
        SetRenderersAndColliders(false);
}

void FighterJetPowerup::ShowPowerupVisuals()
{
    if (engine::GameObject* root = powerupVisualRoot.Get())
        root->SetActive(true);
    else
        SetRenderersAndColliders(true);
}

void FighterJetPowerup::SetRenderersAndColliders(bool on)
{
    std::vector<engine::Renderer*> renderers;
    gameObject().GetComponentsInChildren(renderers, true);
    for (engine::Renderer* r : renderers) r->SetEnabled(on);
    std::vector<engine::Collider*> colliders;
    gameObject().GetComponentsInChildren(colliders, true);
    for (engine::Collider* c : colliders) c->SetEnabled(on);
}

} // namespace game
