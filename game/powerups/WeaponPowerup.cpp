/*
 * Takes one display gun through load, launch, arrival and release while the pickup asks for its
 * gun change. EnsureDisplayInstance starts the load, OnDisplayInstantiated accepts the result,
 * LaunchDisplayToPlayer detaches the gun and FinishDisplayFlight lets it go. While
 * _displayInFlight is set, no new load starts and the flying gun is not released; the two
 * after-flight flags hold what must wait for the landing. The load and flight callbacks check that
 * the pickup still exists before they touch it.
 */
#include "game/powerups/WeaponPowerup.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/Enums.h"
#include "game/core/EventManager.h"
#include "game/powerups/CurveToPlayerMover.h"

namespace game {

WeaponPowerup::~WeaponPowerup() = default;

void WeaponPowerup::ApplyConfig(WeaponConfig* config, int32_t overrideHitPoints, const engine::AssetKey& displayPrefab)
{
    if (config != nullptr) weaponConfig = config;
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    if (engine::WorldLabel* label = weaponLabel.Get(); label != nullptr && weaponConfig != nullptr) {
        label->text = ToString(weaponConfig->weaponType);
        // std::toupper is defined only for EOF and values that fit unsigned char, so the lambda
        // takes unsigned char rather than a char that may be negative.
        std::transform(label->text.begin(), label->text.end(), label->text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    SetDisplayPrefab(displayPrefab);
    ResetState();
    EnsureDisplayInstance();
}

void WeaponPowerup::OnReset()
{
    EnsureDisplayInstance();
}

void WeaponPowerup::OnDestroy()
{
    // A gun in flight is skipped here; its arrival callback releases it through its own copy of
    // the handle.
    CleanupDisplay(false);
    ShootablePickup::OnDestroy();
}

void WeaponPowerup::Activate()
{
    if (!BeginUse()) return;
    // Launched before the check of _displayInFlight below. That flag stays false when no gun was
    // loaded, so such a pickup finishes at once even if it is reusable.
    LaunchDisplayToPlayer();
    if (weaponConfig != nullptr)
        EventManager::TriggerWeaponChangeRequested(weaponConfig);
    else
        engine::Log::Warning("WeaponPowerup cannot change gun because weaponConfig is missing.");
    // A gun without a mover has already landed inside the launch: nothing is left to wait for.
    if (destroyOnUse || !_displayInFlight) {
        FinishUse(destroyEffect.Get(), destroyEffectLifetime);
        return;
    }
    _instantiateAfterFlight = true;
    _resetAfterFlight = true;
}

// ---- display gun ----

void WeaponPowerup::SetDisplayPrefab(const engine::AssetKey& reference)
{
    if (!reference.IsValid()) {
        CleanupDisplay(false);
        return;
    }
    // Setting the same key again keeps the gun held or loading. A changed key must be stored after
    // the cleanup, which empties _displayReference.
    if (!_displayReference.IsValid() || !(_displayReference == reference)) CleanupDisplay(false);
    _displayReference = reference;
    if (_displayInFlight)
        _instantiateAfterFlight = true;
    else
        EnsureDisplayInstance();
}

void WeaponPowerup::EnsureDisplayInstance()
{
    if (!_displayReference.IsValid()) return;
    if (_displayInFlight) {
        engine::Log::Warning("Weapon Powerup Display in Flight");
        return;
    }
    engine::GameObject* parent = displayGunParent.Get();
    if (parent == nullptr) {
        engine::Log::Warning("WeaponPowerup display parent is missing.");
        return;
    }
    // A valid handle stands for a load still running as well as a finished gun, so repeated calls
    // start no second load.
    if (_displayHandle.IsValid() || _displayInstance) return;
    // Stored before the callback is attached: OnDisplayInstantiated compares against this member
    // and would turn away a callback that ran at once.
    _displayHandle = world().System<engine::Assets>().InstantiateAsync(_displayReference, &parent->transform());
    const engine::Ref<WeaponPowerup> self(this);
    _displayHandle.OnCompleted([self](const engine::InstantiateHandle& handle) {
        if (WeaponPowerup* pickup = self.Get()) pickup->OnDisplayInstantiated(handle);
    });
}

void WeaponPowerup::OnDisplayInstantiated(const engine::InstantiateHandle& handle)
{
    // A handle this pickup has already let go of (a new template, a release) is not its gun.
    if (!(handle == _displayHandle)) return;
    if (!handle.Succeeded()) {
        engine::Log::Error("Failed to instantiate weapon powerup display: " + handle.Error());
        // Emptying the handle lets a later EnsureDisplayInstance try again instead of taking the
        // failed load for a gun.
        _displayHandle.Release();
        _displayHandle = {};
        _displayInstance = nullptr;
        _displayMover = nullptr;
        return;
    }
    if (!displayGunParent) {
        engine::Log::Warning("WeaponPowerup display parent is missing.");
        _displayHandle.Release();
        _displayHandle = {};
        return;
    }
    engine::GameObject* instance = handle.Result();
    if (instance == nullptr) {
        _displayHandle.Release();
        _displayHandle = {};
        return;
    }
    _displayInstance = instance;
    _displayMover = instance->GetComponent<CurveToPlayerMover>();
    if (CurveToPlayerMover* mover = _displayMover.Get()) {
        // The gun waits in its holder; the pickup decides when it flies and when it goes.
        mover->autoStart = false;
        mover->destroyOnArrive = false;
    }
}

bool WeaponPowerup::LaunchDisplayToPlayer()
{
    engine::GameObject* display = _displayInstance.Get();
    if (display == nullptr || _displayInFlight) return false;
    _displayInFlight = true;
    // Out of the holder's hierarchy, the gun no longer goes when the pickup's object is destroyed.
    display->transform().SetParent(nullptr, true);
    if (CurveToPlayerMover* mover = _displayMover.Get()) {
        // The arrival may come after this pickup is gone; the flight then only releases the gun.
        const engine::Ref<WeaponPowerup> self(this);
        // The callback needs its own copies, as the members are gone if the pickup is destroyed
        // during the flight. It then releases the handle, or destroys the gun directly when the
        // handle is not valid.
        engine::InstantiateHandle handle = _displayHandle;
        const engine::Ref<engine::GameObject> gun(display);
        mover->MoveToPlayer([self, handle, gun]() mutable {
            if (WeaponPowerup* pickup = self.Get()) {
                pickup->FinishDisplayFlight();
                return;
            }
            if (handle.IsValid())
                handle.Release();
            else if (engine::GameObject* g = gun.Get())
                g->world().Destroy(*g);
        });
    } else {
        FinishDisplayFlight();
    }
    return true;
}

// The order matters: the flag is cleared and the old handle dropped first, since
// EnsureDisplayInstance refuses to load while either is set.
void WeaponPowerup::FinishDisplayFlight()
{
    _displayInFlight = false;
    ReleaseDisplay();
    if (_instantiateAfterFlight) {
        _instantiateAfterFlight = false;
        EnsureDisplayInstance();
    }
    if (_resetAfterFlight) {
        _resetAfterFlight = false;
        // A flight that lands after the level ended leaves the pickup inert.
        const bool levelEnded = _levelEnded;
        ResetState();
        _levelEnded = levelEnded;
    }
}

void WeaponPowerup::ReleaseDisplay()
{
    // The handle is the preferred way to let a gun go; destroying the object is only for an
    // instance without a valid handle, so one gun is not released twice.
    if (_displayHandle.IsValid()) {
        _displayHandle.Release();
        _displayHandle = {};
    } else if (engine::GameObject* instance = _displayInstance.Get()) {
        world().Destroy(*instance);
    }
    _displayInstance = nullptr;
    _displayMover = nullptr;
}

void WeaponPowerup::CleanupDisplay(bool keepReference)
{
    if (_displayInFlight) {
        // The flying gun is left to its flight and released on arrival.
        if (!keepReference) {
            // Forgetting the reference also cancels the load and reset put off until landing, so
            // the arrival only releases the gun unless a new template is set meanwhile.
            _displayReference = {};
            _instantiateAfterFlight = false;
            _resetAfterFlight = false;
        }
        return;
    }
    ReleaseDisplay();
    if (!keepReference) _displayReference = {};
}

} // namespace game
