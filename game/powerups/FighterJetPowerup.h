#pragma once
// Calls in an air strike when it is shot down. It vanishes at once and announces its use; a jet
// made from jetPrefab flies straight from dropPoint + jetStartOffset to dropPoint + jetEndOffset,
// and at bombDropNormalizedTime of the flight the bomb drops on the spot where the pickup stood:
// every living enemy within explosionRadius dies. The jet goes at the end of the flight, and the
// pickup is put away (back to its spawner's pool, or destroyed) or, when reusable, shown again for
// another use. The level's end cuts the
// strike short: the jet goes at once, no bomb drops and the pickup stays hidden until cleanup.

#include <cstdint>
#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

class EnemyHealth;

class FighterJetPowerup : public ShootablePickup {
public:
    float explosionRadius = 3.0f;                      // world units, full 3-D; negative counts as 0
    engine::Ref<engine::GameObject> powerupVisualRoot; // hidden at activation; unset: every renderer and collider
    engine::AssetKey bombDropEffect;                   // made at the drop point when the bomb drops
    engine::AssetKey explosionEffect;                  // made at the drop point when it explodes
    float effectLifetime = 1.5f;                       // seconds each effect lasts; 0 or less: they stay
    engine::AssetKey jetPrefab;                        // the aircraft; none: the bomb goes off at once
    engine::Vector3 jetStartOffset{-8, 8, 0};          // from the drop point
    engine::Vector3 jetEndOffset{8, 8, 0};
    float jetFlightDuration = 1.5f;                    // seconds; used as at least 0.1
    float bombDropNormalizedTime = 0.5f;               // share of the flight; clamped to [0, 1]

    FighterJetPowerup() { _enemyBuffer.reserve(64); }

    // Hit points and radius each only when above 0; then a reset.
    void ApplyConfig(int32_t overrideHitPoints, float overrideRadius);

    bool IsStriking() const { return _strikeRoutine.IsRunning(); }
    bool HasDropped() const { return _dropTriggered; }
    engine::GameObject* Jet() const { return _spawnedJet.Get(); }

    // The radius too; a strike still under way is called off and the jet goes.
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Activate() override;
    void OnReset() override;
    void OnLevelEnded() override;
    // Put away (pooled or destroyed) in the middle of a strike: the jet goes with the strike.
    void OnDisable() override;

private:
    engine::Routine RunJetStrike(engine::Vector3 dropPoint);
    void DetonateAt(engine::Vector3 centre);
    void CompleteUse();
    void CallOffStrike();
    void CleanupJet();
    void HidePowerupVisuals();
    void ShowPowerupVisuals();
    void SetRenderersAndColliders(bool on);

    bool _dropTriggered = false;
    engine::RoutineHandle _strikeRoutine;
    engine::Ref<engine::GameObject> _spawnedJet;
    std::vector<EnemyHealth*> _enemyBuffer; // reused by every explosion
    float _templateExplosionRadius = 3.0f;
};

} // namespace game
