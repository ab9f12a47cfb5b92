/*
 * Counts hits down from a start value and requests an add or multiply operation on the formation
 * when the count reaches zero. TakeDamage leads to Activate, which sends the event and ends in
 * CleanupAfterUse, where the gate resets or retires. ResetState is the common way back to a live
 * gate and also brings the operand into range, so the label and the request work from the same
 * value.
 */
#include "game/powerups/ClonePowerupStatic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/visual/WorldLabel.h"
#include "game/core/EventManager.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {

namespace {

// The floor for a multiply gate, kept above 1 so that its factor is one of growth.
constexpr float SmallestMultiplier = 1.01f;

// The operand as a player reads it: at most two decimals, trailing zeros dropped (2, 1.5, 1.01).
std::string ShortDecimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string s = text;
    // Zeros are dropped only if there is a point, so whole digits survive: 10 goes from "10.00" to
    // "10." and then to "10".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Rounded half to even; the callers have made sure the value is a finite number of at least 1.
long long NearestWhole(float value) { return std::llrint(std::min(value, 2147483647.0f)); }

} // namespace

void ClonePowerupStatic::Awake()
{
    _subscriptions.Add<&ClonePowerupStatic::HandleLevelEnded>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&ClonePowerupStatic::HandleLevelEnded>(EventManager::OnLevelFailed, this);
    ResetState();
}

void ClonePowerupStatic::OnDestroy() { _subscriptions.Clear(); }

void ClonePowerupStatic::HandleLevelEnded() { _levelEnded = true; }

void ClonePowerupStatic::ApplyConfig(FormationOperation newOperation, float newOperationValue, int32_t overrideStartPoints)
{
    // The operation has to be in place before the reset, which picks the operand's range by it.
    operation = newOperation;
    operationValue = newOperationValue;
    startPoints = std::max(1, overrideStartPoints);
    ResetState();
}

// Add takes whole numbers from 1 up, so 0.3 becomes 1 and 4.6 becomes 5; Multiply raises 0.5 to
// 1.01 and keeps 1.5. Other operations keep their operand unchanged.
float ClonePowerupStatic::ValidateOperationValue(float value) const
{
    switch (operation) {
    case FormationOperation::Add:
        // Not a number counts as the least gate there is rather than reaching the rounding.
        if (std::isnan(value)) return 1.0f;
        return std::max(1.0f, std::nearbyint(value));
    case FormationOperation::Multiply:
        if (std::isnan(value)) return SmallestMultiplier;
        return std::max(SmallestMultiplier, value);
    default: return value;
    }
}

void ClonePowerupStatic::ResetState()
{
    _consumed = false;
    _currentPoints = std::max(1, startPoints);
    // The corrected operand is written back to the field, so the authored number is replaced by
    // the one in use.
    operationValue = ValidateOperationValue(operationValue);
    if (engine::WorldLabel* label = pointsLabel.Get()) label->text = std::to_string(_currentPoints);
    UpdateOperationLabel();
}

void ClonePowerupStatic::RememberTemplateState()
{
    _templateOperation = operation;
    _templateOperationValue = operationValue;
    _templateStartPoints = startPoints;
    _templateDestroyOnUse = destroyOnUse;
    _templateDestroyEffectLifetime = destroyEffectLifetime;
}

void ClonePowerupStatic::RestoreTemplateState()
{
    operation = _templateOperation;
    operationValue = _templateOperationValue;
    startPoints = _templateStartPoints;
    destroyOnUse = _templateDestroyOnUse;
    destroyEffectLifetime = _templateDestroyEffectLifetime;
    // Cleared here and not in ResetState, so a reset after use does not revive a gate once the
    // level has ended.
    _levelEnded = false;
    ResetState();
}

void ClonePowerupStatic::UpdateOperationLabel()
{
    engine::WorldLabel* label = operationLabel.Get();
    if (label == nullptr) return;
    switch (operation) {
    case FormationOperation::Multiply: label->text = "x" + ShortDecimal(operationValue); break;
    case FormationOperation::Add: label->text = "+" + std::to_string(NearestWhole(operationValue)); break;
    default: label->text.clear(); break;
    }
}

void ClonePowerupStatic::TakeDamage(int amount)
{
    if (_consumed || amount <= 0 || _levelEnded) return;
    // A hit takes one point whatever its amount, so a start value of 3 means three hits.
    _currentPoints = std::max(0, _currentPoints - 1);
    if (engine::WorldLabel* label = pointsLabel.Get()) label->text = std::to_string(_currentPoints);
    if (_currentPoints <= 0) Activate();
}

void ClonePowerupStatic::Activate()
{
    if (_consumed || _levelEnded) return;
    // Set before the event goes out, so that a hit arriving while listeners run cannot activate
    // the gate twice.
    _consumed = true;
    // Checked again because the field may have changed since the last reset.
    const float v = ValidateOperationValue(operationValue);
    switch (operation) {
    case FormationOperation::Multiply: EventManager::TriggerFormationOperationRequested(FormationOperation::Multiply, v); break;
    case FormationOperation::Add:
        if (const long long n = NearestWhole(v); n != 0)
            EventManager::TriggerFormationOperationRequested(FormationOperation::Add, static_cast<float>(n));
        break;
    default:
        // An unsupported operation sends no request, but the gate is still used up by the clean-up
        // below.
        engine::Log::Warning("ClonePowerupStatic operation " + ToString(operation) + " is not supported for powerups.");
        break;
    }
    CleanupAfterUse();
}

void ClonePowerupStatic::CleanupAfterUse()
{
    if (!destroyOnUse) {
        // Clears _consumed and refills the points, so the gate can be shot down again.
        ResetState();
        return;
    }
    EventManager::TriggerPowerupConsumed(gameObject());
    RetirePickup(gameObject(), destroyEffect.Get(), destroyEffectLifetime);
}

} // namespace game
