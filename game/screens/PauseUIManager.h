#pragma once
// The gameplay scene's pause panel: the sound settings of the settings panel, with resume and home.
//
// Opening it stops game time (time scale 0); resume and home store the settings and set the time
// scale back to 1, whatever it was before the pause, and home then leaves for the main menu through
// the screen controller. Only a change between paused and running touches the time scale, so a
// second press of the pause button leaves it at 0. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/screens/SettingsUIManager.h"
#include "game/screens/UIManager.h"

namespace game {

class PauseUIManager : public engine::Component {
public:
    // ---- scene wiring ----
    engine::Ref<engine::GameObject> pausePanel;  // shown while paused
    engine::Ref<engine::Slider> sfxSlider;       // effects level, 0 to 10
    engine::Ref<engine::Slider> musicSlider;     // music level, 0 to 10
    engine::Ref<engine::Toggle> vibrationToggle; // read when saving
    engine::Ref<engine::Text> sfxValueText;      // the effects level in decimal
    engine::Ref<engine::Text> musicValueText;    // the music level in decimal
    engine::Ref<engine::Button> resumeButton;    // stores the settings and resumes
    engine::Ref<engine::Button> homeButton;      // stores the settings, resumes and goes to the main menu

    // Sets the controls to the stored settings, opens the panel and stops game time (the pause button).
    void Show();
    // Closes the panel and resumes without storing anything.
    void Hide();
    bool IsPaused() const { return _isPaused; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    SoundSettingsControls Controls() const;
    void SetPaused(bool paused);
    void SaveSettings();
    void HandleResumeClicked();
    void HandleHomeClicked();

    bool _isPaused = false;
    SoundSettingsForm _form;
    ButtonBinding _resumeBinding;
    ButtonBinding _homeBinding;
};

} // namespace game
