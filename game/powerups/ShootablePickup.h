#pragma once
// The counter every shootable pickup shares. Each hit takes exactly one point, whatever its
// damage; at zero the pickup acts once (Activate), then destroys itself after announcing
// OnPowerupConsumed, or resets to full points when it is reusable. Once the level has ended, or
// while the pickup has acted and is not reset, hits are ignored. The pickup subscribes to the
// level's end when it is created and lets go when it is destroyed. A pickup the spawner's pool
// made goes back to the pool instead of being destroyed, and comes back as its template made it.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "engine/visual/WorldLabel.h"
#include "game/core/IDamageable.h"
#include "game/powerups/ReusablePickup.h"

namespace game {

class ShootablePickup : public engine::Component, public IDamageable, public IReusablePickup {
public:
    int32_t hitPoints = 3;                       // hits needed; counted as at least 1
    bool destroyOnUse = true;                    // false: reset to full points after each use
    engine::Ref<engine::WorldLabel> pointsLabel; // shows the points left; optional

    // One point off for any positive amount; ignored once used or after the level's end.
    void TakeDamage(int amount) override;
    // Full points, live again, label refreshed (also at creation and after ApplyConfig).
    void ResetState();
    void HandleLevelEnded();

    int32_t CurrentPoints() const { return _currentPoints; }
    bool IsConsumed() const { return _consumed; }
    bool IsLevelEnded() const { return _levelEnded; }
    // A use leaves it standing where it is, reset for another use, instead of destroying it.
    bool StaysAfterUse() const { return !destroyOnUse; }

    // ---- IReusablePickup: hitPoints and destroyOnUse, then a reset; kinds add their own ----
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Awake() override;
    void OnDestroy() override;

    // What the kind does at zero points.
    virtual void Activate() = 0;
    // The kind's own part of a reset, after the shared one.
    virtual void OnReset() {}
    // The kind's own part of the level's end, after the pickup went inert.
    virtual void OnLevelEnded() {}
    // Marks the start of a use; false (and nothing marked) when the pickup may not act now.
    bool BeginUse(bool respectLevelEnd = true);
    // The end of a use: with destroyOnUse, announces the use and retires the pickup (to its pool,
    // or destroyed) with `destroyEffect` (optional) shown where it stood; otherwise resets it.
    void FinishUse(engine::GameObject* destroyEffect = nullptr, float destroyEffectLifetime = 0.0f);
    void AnnounceConsumed();
    void UpdatePointsDisplay();

    int32_t _currentPoints = 0;
    bool _consumed = false;
    bool _levelEnded = false;

private:
    int32_t _templateHitPoints = 3;
    bool _templateDestroyOnUse = true;
    engine::Subscriptions _subscriptions;
};

} // namespace game
