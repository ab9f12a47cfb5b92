#pragma once
// Slides the squad root sideways by the move axis of the IMoveInput on the same object, keeping the
// outermost registered member inside [minX, maxX], and announces a smoothed strafe value every
// frame (OnSquadStrafeChanged) for the members' animation. Movement is allowed from each level
// start and fight start until the squad dies.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IMoveInput.h"

namespace game {

class Player;
class SquadPlayerSpawner;

class PlayerMover : public engine::Component {
public:
    // ---- authored ----
    float moveSpeed = 12;          // world units per second at a full axis
    float minX = -5;               // world x, left edge of the band the members stay in
    float maxX = 5;                // world x, right edge of that band
    float strafeBlendSpeed = 10;   // per second: how fast the strafe value follows the axis
    engine::Ref<SquadPlayerSpawner> squadManager; // the squad root and members; unset: the spawner on this object

    // ---- state, for the screens and tests ----
    bool CanMove() const { return _canMove; }
    float AnimationStrafe() const { return _animationStrafe; } // -1 .. 1, last value announced
    // The squad root moved: the spawner's MovementRoot, or this object without a spawner.
    engine::GameObject& SquadRoot() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void HandleLevelStarted();
    void HandleFightStarted();
    void HandleSquadDied();
    void HandlePlayerDied(engine::Ref<Player> player);
    void HandleClonesChanged(int32_t amount);

    struct Band {
        float left = 0;
        float right = 0;
    };
    // The band for the squad root's x: [minX, maxX] narrowed by the members' furthest reach.
    Band Bounds();
    float FurthestMemberX(const SquadPlayerSpawner& spawner) const;

    engine::Ref<IMoveInput> _moveInput; // the one on this object, taken at creation
    bool _canMove = false;
    float _animationStrafe = 0;
    float _cachedFurthestX = 0;
    bool _boundsDirty = true;
    engine::Subscriptions _subscriptions;
};

} // namespace game
