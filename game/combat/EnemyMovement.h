#pragma once
// Moves one enemy each frame on game time: a running enemy marches along the direction it was
// spawned facing, steers toward the squad root (plus a sideways offset drawn once per spawn) once
// it is within chaseRadius, and starts attacking at attackDistance; an attacking enemy stays put
// and keeps turning toward the squad root. Distances ignore height.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class Enemy;

class EnemyMovement : public engine::Component {
public:
    float moveSpeed = 2.0f;       // world units per second; 0 or less switches the whole step off
    float attackDistance = 1.5f;  // horizontal distance to the squad root at which running turns to attacking
    float chaseRadius = 5.0f;     // horizontal distance to the squad root within which it steers toward it
    float laneOffsetRange = 1.0f; // half-width of the random sideways (world x) offset of the chase aim point

    engine::Vector3 MarchDirection() const { return _marchDirection; } // unit forward at the latest activation, or zero
    engine::Vector3 LaneOffset() const { return _laneOffset; }         // (x, 0, 0) added to the squad root when chasing

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void BuildDirection();
    void EnsureLaneOffset();
    void FaceTarget(engine::Vector3 toTarget);
    engine::Vector3 ComputeRunDirection(engine::Vector3 targetPosition, float distance);
    void MoveInDirection(engine::Vector3 direction);

    engine::Vector3 _marchDirection;
    engine::Ref<Enemy> _enemy;
    engine::Vector3 _laneOffset;
    bool _laneOffsetInitialized = false;
    // The last turn toward the squad: the way to it, the rotation it gave and the parent's then.
    bool _hasFaced = false;
    engine::Vector3 _facedToward;
    engine::Quaternion _facedRotation;
    engine::Quaternion _facedParentRotation;
};

} // namespace game
