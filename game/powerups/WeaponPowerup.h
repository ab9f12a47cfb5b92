#pragma once
// Gives the squad another gun when it is shot down, and shows that gun: a display copy loaded
// from a template under displayGunParent, which flies to the squad when the pickup is used
// (CurveToPlayerMover) and is released on arrival. A reusable pickup resets, and shows a new
// display gun, only once the flight has ended. A display gun in flight outlives its pickup.

#include <cstdint>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/Records.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

class CurveToPlayerMover;

class WeaponPowerup : public ShootablePickup {
public:
    WeaponConfig* weaponConfig = nullptr;             // the gun handed over; a record of the content
    engine::Ref<engine::GameObject> displayGunParent; // holder of the display gun
    engine::Ref<engine::GameObject> destroyEffect;    // child released when the pickup goes; optional
    float destroyEffectLifetime = 1.5f;               // seconds; 0 or less: the effect stays
    engine::Ref<engine::WorldLabel> weaponLabel;      // shows the gun's family ("RIFLE"); optional

    ~WeaponPowerup() override;

    // The gun only when given; hit points only when above 0; then the display template (none
    // drops the display gun), a reset, and the display gun is made sure of.
    void ApplyConfig(WeaponConfig* config, int32_t overrideHitPoints, const engine::AssetKey& displayPrefab = {});

    // ---- display gun ----
    void SetDisplayPrefab(const engine::AssetKey& reference);
    // Starts loading a display gun when none is held or loading.
    void EnsureDisplayInstance();
    // Sends the held display gun to the squad; false when none is held or one is already flying.
    bool LaunchDisplayToPlayer();

    engine::GameObject* DisplayInstance() const { return _displayInstance.Get(); }
    bool IsDisplayLoading() const { return _displayHandle.IsValid() && !_displayInstance; }
    bool IsDisplayInFlight() const { return _displayInFlight; }

    // Its display gun is loaded and flown on its own handles: made anew each time.
    bool CanBeReused() const override { return false; }

protected:
    void Activate() override;
    void OnReset() override;
    void OnDestroy() override;

private:
    void OnDisplayInstantiated(const engine::InstantiateHandle& handle);
    void FinishDisplayFlight();
    void ReleaseDisplay();
    void CleanupDisplay(bool keepReference);

    engine::AssetKey _displayReference;
    engine::InstantiateHandle _displayHandle;
    engine::Ref<engine::GameObject> _displayInstance;
    engine::Ref<CurveToPlayerMover> _displayMover;
    bool _displayInFlight = false;
    bool _instantiateAfterFlight = false;
    bool _resetAfterFlight = false;
};

} // namespace game
