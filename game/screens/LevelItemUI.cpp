/*
 * Configure stores a level index, a lock state and a callback and redraws the row from its
 * arguments. The button is bound once in Awake to a handler that reads those stored values at the
 * moment of the tap, so a recycled row needs no new binding.
 */
#include "game/screens/LevelItemUI.h"

#include <string>

namespace game {

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool shown)
{
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

} // namespace

void LevelItemUI::Awake()
{
    _rectTransform = gameObject().GetComponent<engine::RectTransform>();
    _selectBinding.Bind(selectButton.Get(), [this] { HandleSelected(); });
}

void LevelItemUI::Configure(int32_t levelIndex, int32_t displayNumber, bool isLocked, bool isCurrent,
                            int32_t /*stars*/, std::function<void(int32_t)> onSelected)
{
    _levelIndex = levelIndex;
    _isLocked = isLocked;
    _onSelected = std::move(onSelected);
    if (engine::Text* label = levelNumberLabel.Get()) label->text = std::to_string(displayNumber);
    // With the frontier at level 4, row 3 is completed, row 4 is current and row 5 is locked.
    const bool completed = !isLocked && !isCurrent;
    Show(lockedRoot, isLocked);
    Show(currentRoot, isCurrent);
    Show(completedRoot, completed);
    for (const engine::Ref<engine::Image>& star : starImages)
        if (engine::Image* image = star.Get()) image->SetEnabled(completed);
    Show(fillLineRoot, !isLocked);
    if (engine::Button* button = selectButton.Get()) button->interactable = !isLocked;
}

void LevelItemUI::HandleSelected()
{
    // The lock is tested here as well as on the button, so the callback never runs for a locked
    // row.
    if (_isLocked || !_onSelected) return;
    _onSelected(_levelIndex);
}

} // namespace game
