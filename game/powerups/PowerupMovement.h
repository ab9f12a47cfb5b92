#pragma once
// Makes a pickup drift in a straight line at a steady speed once the fight has started. The
// direction is fixed when the pickup is created (again when the pool places it anew). Lanes
// switch the drift off for their items.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Subscriptions.h"
#include "game/powerups/ReusablePickup.h"

namespace game {

class PowerupMovement : public engine::Component, public IReusablePickup {
public:
    float moveSpeed = 1.5f;                  // world units a second
    engine::Vector3 localDirection{0, 0, 1}; // zero: the pickup's forward
    bool useWorldSpaceDirection = false;     // false: localDirection is in the pickup's own frame at creation
    bool enableMovement = true;              // drift at all

    bool EnableMovement() const { return enableMovement; }
    void EnableMovement(bool on) { enableMovement = on; }
    engine::Vector3 MoveDirection() const { return _moveDirection; } // unit world direction, or zero
    bool IsFightStarted() const { return _fightStarted; }

    // ---- IReusablePickup: the authored drift, its direction fixed again from the new pose ----
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void HandleFightStarted();
    void FixDirection();

    engine::Vector3 _moveDirection;
    bool _fightStarted = false;
    float _templateMoveSpeed = 1.5f;
    engine::Vector3 _templateLocalDirection{0, 0, 1};
    bool _templateUseWorldSpaceDirection = false;
    bool _templateEnableMovement = true;
    engine::Subscriptions _subscriptions;
};

} // namespace game
