#pragma once
// The static clone gate: counts hits down like the shootable pickups (one point a hit, whatever
// its damage) and at zero asks the formation to add a whole number of clones or to multiply their
// number; then it is destroyed or starts over. Its operand is made valid at every reset. Inert once
// the level has ended.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Enums.h"
#include "game/core/IDamageable.h"
#include "game/powerups/ReusablePickup.h"

namespace engine {
class WorldLabel;
}

namespace game {

class ClonePowerupStatic : public engine::Component, public IDamageable, public IReusablePickup {
public:
    // ---- authored ----
    FormationOperation operation = FormationOperation::Add; // requested at zero: Add or Multiply
    float operationValue = 5.0f;                            // its operand, made valid at every reset
    int32_t startPoints = 5;                                // hits needed; at least 1
    bool destroyOnUse = true;                               // false: reset after use
    engine::Ref<engine::WorldLabel> pointsLabel;            // the points left
    engine::Ref<engine::WorldLabel> operationLabel;         // "+5", "x2"; empty for the others
    engine::Ref<engine::GameObject> destroyEffect;          // child released into the world after use
    float destroyEffectLifetime = 1.5f;                     // its lifetime; 0 or less: it stays

    // One point off for any positive amount; ignored once used or after the level's end.
    void TakeDamage(int amount) override;
    // The placer's values: operation and operand always, startPoints at least 1; then a reset.
    void ApplyConfig(FormationOperation newOperation, float newOperationValue, int32_t overrideStartPoints);
    // Add: rounded half to even, at least 1; Multiply: at least 1.01; the others unchanged.
    float ValidateOperationValue(float value) const;
    void ResetState();
    void HandleLevelEnded();

    // ---- IReusablePickup: the authored values, live again (the level's end forgotten) ----
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

    // ---- state ----
    int32_t CurrentPoints() const { return _currentPoints; }
    bool IsConsumed() const { return _consumed; }
    bool IsLevelEnded() const { return _levelEnded; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void UpdateOperationLabel();
    void Activate();
    void CleanupAfterUse();

    int32_t _currentPoints = 0;
    bool _consumed = false;
    bool _levelEnded = false;
    FormationOperation _templateOperation = FormationOperation::Add;
    float _templateOperationValue = 5.0f;
    int32_t _templateStartPoints = 5;
    bool _templateDestroyOnUse = true;
    float _templateDestroyEffectLifetime = 1.5f;
    engine::Subscriptions _subscriptions;
};

} // namespace game
