#pragma once
// The one line on the gameplay screens that tells the player progress is not being saved: shown
// while the game's store reports a save problem (a folder that cannot be written, a full disk,
// another game on the same folder), hidden again once a save succeeds. One per gameplay canvas.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class SaveProblemNotice : public engine::Component {
public:
    static constexpr const char* Message = "PROGRESS CAN'T BE SAVED";

    engine::Ref<engine::GameObject> notice; // the label, shown only while saving fails

protected:
    void Update() override;
};

} // namespace game
