#pragma once
// Turns the horizontal finger (or mouse) movement of each frame into the squad's move axis. The
// axis measures drag speed: one frame's movement in pixels over dragSensitivity, clamped to -1 .. 1.
// Drag is accepted only while a fight is on: from the fight button until the level ends or the
// squad dies. While enabled it keeps the World's multi-touch tracking and mouse touch simulation on.

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Subscriptions.h"
#include "engine/ui/Event.h"
#include "game/core/IMoveInput.h"

namespace engine {
class Input;
struct Touch;
} // namespace engine

namespace game {

class PlayerDragInput : public engine::Component, public IMoveInput {
public:
    // ---- authored ----
    float dragSensitivity = 200;  // pixels dragged within one frame for a full axis; must be above 0
    float axisDeadZone = 0.025f;  // axis magnitudes below this count as no movement

    // ---- IMoveInput ----
    float MoveAxis() const override { return _moveAxis; } // -1 .. 1; 0 while drag is refused

    bool IsInputEnabled() const { return _inputEnabled; } // drag is accepted

    // Reads the touches before the mover (or anything else) consumes this frame's axis.
    int ExecutionOrder() const override { return -1; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void HandleFingerDown(const engine::Touch& touch);
    void HandleFingerUp(const engine::Touch& touch);
    void HandleFightStarted();
    void HandleLevelEnded(bool success);
    void HandleSquadDied();

    void RefuseDrag();
    void UpdatePointerState(const engine::Input& input);
    // The clamped axis for a move from `previousX` to `currentX` (which it records), or none below the dead zone.
    std::optional<float> Read(float& previousX, float currentX) const;

    std::optional<int> _activeFinger; // the first finger put down while none was tracked
    float _fingerPreviousX = 0;       // screen pixels
    bool _pointerActive = false;      // the left mouse button is held
    float _pointerPreviousX = 0;      // screen pixels
    float _moveAxis = 0;
    bool _inputEnabled = false;

    engine::ListenerId _fingerDownListener = 0;
    engine::ListenerId _fingerUpListener = 0;
    engine::Subscriptions _subscriptions;
};

} // namespace game
