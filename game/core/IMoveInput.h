#pragma once
// A source of sideways movement for the squad: the drag input offers it, the squad mover reads it
// each frame.

namespace game {

class IMoveInput {
public:
    virtual ~IMoveInput() = default;

    // This frame's movement, -1 (full left) .. 1 (full right); 0 means no movement.
    virtual float MoveAxis() const = 0;
};

} // namespace game
