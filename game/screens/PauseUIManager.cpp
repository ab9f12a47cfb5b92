/*
 * Ties the pause panel's controls to the component's enabled state and sends each change between
 * paused and running through SetPaused. Resume and home share one order: click sound, settings
 * stored, time running again, with home then handing over to the screen controller.
 */
#include "game/screens/PauseUIManager.h"

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"

namespace game {

SoundSettingsControls PauseUIManager::Controls() const
{
    return {sfxSlider.Get(), musicSlider.Get(), vibrationToggle.Get(), sfxValueText.Get(), musicValueText.Get()};
}

void PauseUIManager::OnEnable()
{
    // The form also gets a getter for the controls, whose Ref makes it return an empty set once
    // this component is destroyed.
    _form.Bind(Controls(), [self = engine::Ref<PauseUIManager>(this)] {
        return self ? self->Controls() : SoundSettingsControls{};
    });
    _resumeBinding.Bind(resumeButton.Get(), [this] { HandleResumeClicked(); });
    _homeBinding.Bind(homeButton.Get(), [this] { HandleHomeClicked(); });
}

void PauseUIManager::OnDisable()
{
    _form.Unbind();
    _resumeBinding.Unbind();
    _homeBinding.Unbind();
}

void PauseUIManager::SetPaused(bool paused)
{
    if (paused != _isPaused) {
        _isPaused = paused;
        world().time().timeScale = paused ? 0.0f : 1.0f;
    }
    // Set on each call, even when the state is unchanged, so Hide also closes a panel that was
    // active without a pause.
    if (engine::GameObject* panel = pausePanel.Get()) panel->SetActive(paused);
}

void PauseUIManager::Show()
{
    SoundSettingsForm::Refresh(Controls());
    SetPaused(true);
}

void PauseUIManager::Hide() { SetPaused(false); }

void PauseUIManager::SaveSettings() { SoundSettingsForm::Save(Controls()); }

void PauseUIManager::HandleResumeClicked()
{
    EventManager::TriggerUiButtonClicked();
    SaveSettings();
    SetPaused(false);
}

void PauseUIManager::HandleHomeClicked()
{
    EventManager::TriggerUiButtonClicked();
    SaveSettings();
    // The time scale belongs to the world, so it goes back to 1 even when no GameManager or screen
    // controller is found below.
    SetPaused(false);
    if (GameManager* root = GameManager::Instance())
        if (UIManager* screens = root->UIManager()) screens->HandleHomeFromPause();
}

} // namespace game
