/*
 * Keeps a row of pickups standing in slots and refills it from a queue. _activePowerups is packed
 * from the front, so the item at index i belongs to slots[i] and the list's size is the index of
 * the next free slot. When an item is used up, HandlePowerupConsumed removes it, moves those
 * behind it one slot forward and calls FillSlots for the gap at the back. Filling and disposal are
 * spread over frames by budgets, and _disposed stops filling and event handling once disposal
 * begins.
 */
#include "game/powerups/PowerupLane.h"

#include <algorithm>

#include "engine/anim/Tweens.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/powerups/PickupValues.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/PowerupSpawner.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

namespace {

// What a lane says for each kind it places when the level lacks the kind's template.
const char* MissingTemplateWarning(LevelEventType kind)
{
    // This switch also decides which kinds a lane accepts. ClonePowerup has no case, so SpawnEntry
    // refuses it although PickupTemplate knows a template for it.
    switch (kind) {
    case LevelEventType::WeaponPowerup: return "Weapon powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::BulletPowerup: return "Bullet powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::BulletMultiplierGate: return "Bullet multiplier gate prefab is not assigned on LevelConfig.";
    case LevelEventType::ClonePowerupStatic: return "Static clone powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::EmptyPowerup: return "Empty powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::AddPlayerPowerup: return "Add player powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::BombPowerup: return "Bomb powerup prefab is not assigned on LevelConfig.";
    case LevelEventType::FighterJetPowerup: return "Fighter jet powerup prefab is not assigned on LevelConfig.";
    default: return nullptr; // a kind the lane refuses
    }
}

} // namespace

void PowerupLane::Initialize(PowerupSpawner* spawner, const LevelConfig* config,
                             const std::vector<LanePowerupEntry>& queuedEntries)
{
    _spawner = spawner;
    // Only the pointer is kept, and SpawnEntry reads it at each later refill, so the config must
    // outlive the lane's filling.
    _config = config;
    _disposed = false;
    _pendingEntries.assign(queuedEntries.begin(), queuedEntries.end());
    _activePowerups.clear();
    FillSlots();
    // Calling Initialize again refills the lane but must not add a second subscription, hence the
    // flag.
    if (!_listening) _subscriptions.Add<&PowerupLane::HandlePowerupConsumed>(EventManager::OnPowerupConsumed, this);
    _listening = true;
}

bool PowerupLane::NeedsFillWork() const
{
    return !_disposed && _spawner && !slots.empty() && _activePowerups.size() < slots.size() && !_pendingEntries.empty();
}

void PowerupLane::FillSlots()
{
    if (!_spawner || slots.empty()) return;
    const int32_t budget = std::max(1, fillBudgetPerPass);
    int32_t placed = 0;
    // With three slots, five entries and a budget of 1, the first item is placed at once and the
    // next two on the following two frames; two entries stay queued until an item is used up.
    while (!_disposed && _activePowerups.size() < slots.size()) {
        if (_pendingEntries.empty() || placed == budget) break;
        const LanePowerupEntry entry = std::move(_pendingEntries.front());
        _pendingEntries.pop_front();
        // Entries that place nothing are dropped without using the budget.
        const engine::GameObject* slot = slots[_activePowerups.size()].Get();
        if (slot == nullptr) continue;
        engine::GameObject* item = SpawnEntry(entry, *slot);
        if (item == nullptr) continue;
        // The lane alone positions its items; one that moved by itself would leave its slot and
        // work against the shift tweens.
        if (PowerupMovement* movement = item->GetComponent<PowerupMovement>()) movement->enableMovement = false;
        _activePowerups.emplace_back(item);
        ++placed;
    }
    // FillRoutine calls this method too, and the IsRunning test keeps it from starting a second
    // routine beside itself.
    if (NeedsFillWork() && !_fillRoutine.IsRunning()) _fillRoutine = StartRoutine(FillRoutine());
}

engine::Routine PowerupLane::FillRoutine()
{
    do {
        // The wait comes first because FillSlots has already spent this frame's budget when it
        // starts the routine.
        co_await engine::NextFrame();
        FillSlots();
    } while (NeedsFillWork());
    _fillRoutine.Reset();
}

engine::GameObject* PowerupLane::SpawnEntry(const LanePowerupEntry& entry, const engine::GameObject& slot)
{
    PowerupSpawner* spawner = _spawner.Get();
    if (_config == nullptr || spawner == nullptr) return nullptr;
    const char* missing = MissingTemplateWarning(entry.eventType);
    const engine::AssetKey* prefab = PickupTemplate(*_config, entry.eventType);
    // Either lookup may refuse the kind. The entry is then reported and dropped, and FillSlots
    // goes on to the next one.
    if (missing == nullptr || prefab == nullptr) {
        engine::Log::Warning("Lane powerup entry type " + ToString(entry.eventType) + " is not supported.");
        return nullptr;
    }
    if (!prefab->IsValid()) {
        engine::Log::Warning(missing);
        return nullptr;
    }
    engine::GameObject* item = spawner->Spawn(*prefab, slot.transform().GetPosition(), slot.transform().GetRotation());
    if (item == nullptr) return nullptr;
    // A lane gives weapon and bullet items at least one hit point; the other kinds read 0 as
    // "keep the template's", as the level's single pickups do.
    LanePowerupEntry values = entry;
    // The corrections are made on a copy, as the entry itself is const.
    values.weaponHitPoints = std::max(1, values.weaponHitPoints);
    values.bulletPowerupHitPoints = std::max(1, values.bulletPowerupHitPoints);
    ApplyPickupValues(*item, values);
    return item;
}

void PowerupLane::HandlePowerupConsumed(engine::GameObject& powerup)
{
    if (_disposed) return;
    const auto found = std::find_if(_activePowerups.begin(), _activePowerups.end(),
                                    [&](const engine::Ref<engine::GameObject>& r) { return r.Get() == &powerup; });
    // The event also reports pickups that stand in other lanes or on their own; those are not
    // found here and change nothing.
    if (found == _activePowerups.end()) return;
    // Reset for another use, it keeps standing in its slot: the item behind would overlap it.
    if (const ShootablePickup* pickup = powerup.GetComponent<ShootablePickup>(); pickup != nullptr && pickup->StaysAfterUse())
        return;
    const auto index = static_cast<std::size_t>(found - _activePowerups.begin());
    // After the erase, index names the item that stood behind the used one. With A, B and C in
    // slots 0 to 2 and A used, B moves to slot 0 and C to slot 1, and the size of 2 makes
    // FillSlots place the next entry in slot 2.
    _activePowerups.erase(found);
    ShiftRemainingFrom(index);
    FillSlots();
}

void PowerupLane::ShiftRemainingFrom(std::size_t startIndex)
{
    if (slots.empty()) return;
    auto& tweens = world().System<engine::Tweens>();
    for (std::size_t i = startIndex; i < _activePowerups.size() && i < slots.size(); ++i) {
        engine::GameObject* item = _activePowerups[i].Get();
        const engine::GameObject* slot = slots[i].Get();
        if (item == nullptr || slot == nullptr) continue;
        engine::Transform& t = item->transform();
        const engine::Transform& target = slot->transform();
        // An item may still be sliding from an earlier use. Its old tweens have to end first, or
        // they would pull it towards the former slot while the new ones start from where it is
        // now.
        tweens.KillAllOn(t, false);
        if (shiftDuration > 0.0f) {
            tweens.Move(t, target.GetPosition(), shiftDuration).SetEase(shiftEase);
            tweens.Rotate(t, target.GetRotation(), shiftDuration).SetEase(shiftEase);
        } else {
            t.SetPositionAndRotation(target.GetPosition(), target.GetRotation());
        }
    }
}

// ---- disposal ----

void PowerupLane::DisposeLane()
{
    if (_disposed || _disposeRoutine.IsRunning()) return;
    // Set before anything is put away, so that a use announced in the meantime neither shifts
    // items nor refills the lane.
    _disposed = true;
    StopRoutine(_fillRoutine);
    _fillRoutine.Reset();
    Unsubscribe();
    // Items the pool takes back cost nothing to put away, and they go now: in a later frame a
    // pooled item may already stand in the next level.
    if (PowerupSpawner* spawner = _spawner.Get())
        for (engine::Ref<engine::GameObject>& entry : _activePowerups)
            if (engine::GameObject* item = entry.Get(); item != nullptr && spawner->Pools(*item)) {
                spawner->Retire(*item);
                // The emptied Ref makes DisposeLaneOverFrames skip this item, which belongs to the
                // pool again and must not be destroyed.
                entry.Reset();
            }
    _disposeRoutine = StartRoutine(DisposeLaneOverFrames());
}

engine::Routine PowerupLane::DisposeLaneOverFrames()
{
    const int32_t budget = std::max(1, disposeBudgetPerFrame);
    int32_t destroyed = 0;
    auto& tweens = world().System<engine::Tweens>();
    for (std::size_t i = 0; i < _activePowerups.size(); ++i) {
        // Looked up anew for each item, because one may have been destroyed by something else
        // while the routine waited.
        engine::GameObject* item = _activePowerups[i].Get();
        if (item == nullptr || item->IsBeingDestroyed()) continue;
        tweens.KillAllOn(*item, false);
        if (PowerupSpawner* spawner = _spawner.Get()) spawner->NotifyPowerupDestroyed(*item);
        world().Destroy(*item);
        // With a budget of 2 and five items the routine waits after the second and the fourth; the
        // fifth goes in the same frame as the lane itself. Skipped items do not count.
        if (++destroyed % budget == 0) co_await engine::NextFrame();
    }
    _activePowerups.clear();
    _pendingEntries.clear();
    _disposeRoutine.Reset();
    // The lane's own object goes last, as the routine that clears the items runs on it.
    world().Destroy(gameObject());
}

void PowerupLane::Unsubscribe()
{
    if (_listening) _subscriptions.Clear();
    _listening = false;
}

void PowerupLane::OnDisable()
{
    // Both routines stop with the lane, and the subscription goes too; of the methods here only
    // Initialize subscribes again.
    StopRoutine(_fillRoutine);
    _fillRoutine.Reset();
    StopRoutine(_disposeRoutine);
    _disposeRoutine.Reset();
    Unsubscribe();
}

void PowerupLane::OnDestroy()
{
    if (PowerupSpawner* spawner = _spawner.Get()) spawner->NotifyLaneDestroyed(*this);
}

} // namespace game
