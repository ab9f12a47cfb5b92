#pragma once
// One row of the main menu's level list: the level number, its state (locked, current, completed)
// and, once completed, its stars. The list recycles a few rows as it scrolls, so Configure fully
// redraws a row for whatever level it is bound to.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/screens/UIManager.h"

namespace game {

class LevelItemUI : public engine::Component {
public:
    // ---- template wiring ----
    engine::Ref<engine::Text> levelNumberLabel;          // the 1-based level number
    engine::Ref<engine::GameObject> lockedRoot;          // shown while locked
    engine::Ref<engine::GameObject> currentRoot;         // shown for the unlock frontier
    engine::Ref<engine::GameObject> completedRoot;       // shown for a level below the frontier
    engine::Ref<engine::GameObject> fillLineRoot;        // shown while unlocked
    std::vector<engine::Ref<engine::Image>> starImages;  // lit for a completed level
    engine::Ref<engine::Button> selectButton;            // the tap on the row

    // Binds the row to a level. The stars show completion; the `stars` count is not drawn.
    void Configure(int32_t levelIndex, int32_t displayNumber, bool isLocked, bool isCurrent, int32_t stars,
                   std::function<void(int32_t)> onSelected);

    int32_t LevelIndex() const { return _levelIndex; }
    // The row's own rectangle (taken at creation), or nullptr.
    engine::RectTransform* RectTransform() const { return _rectTransform.Get(); }

protected:
    void Awake() override;

private:
    void HandleSelected();

    int32_t _levelIndex = 0;
    engine::Ref<engine::RectTransform> _rectTransform;
    bool _isLocked = false;
    std::function<void(int32_t)> _onSelected;
    ButtonBinding _selectBinding; // removed with the row
};

} // namespace game
