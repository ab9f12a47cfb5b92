#pragma once
// The main menu's settings panel, and the form it shares with the pause panel.
//
// Both panels edit the sound manager's settings with the same controls: an effects and a music
// slider (0 to 10), a vibration toggle and a label with each level. Dragging a slider previews its
// volume live; nothing is stored until the panel is left through its save (here), resume or home
// button (the pause panel). Without a SoundManager the panels show and hide and store nothing.
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/screens/UIManager.h"

namespace game {

// The shared controls as one panel holds them; any of them may be missing.
struct SoundSettingsControls {
    engine::Slider* sfxSlider = nullptr;
    engine::Slider* musicSlider = nullptr;
    engine::Toggle* vibrationToggle = nullptr;
    engine::Text* sfxValueText = nullptr;
    engine::Text* musicValueText = nullptr;
};

// What both panels do with their controls. A panel binds it while enabled and unbinds it when disabled.
class SoundSettingsForm {
public:
    SoundSettingsForm() = default;
    ~SoundSettingsForm() { Unbind(); }
    SoundSettingsForm(const SoundSettingsForm&) = delete;
    SoundSettingsForm& operator=(const SoundSettingsForm&) = delete;

    // Listens to both sliders of `controls` (the toggle is only read when saving); each change
    // asks `current` for the panel's controls as they are then.
    void Bind(const SoundSettingsControls& controls, std::function<SoundSettingsControls()> current);
    void Unbind();

    // Sets the controls to the stored settings without notifying, and writes the level labels.
    static void Refresh(const SoundSettingsControls& controls);
    // A slider moved: its label shows the whole level, and the sound manager previews it.
    static void HandleSfxChanged(const SoundSettingsControls& controls, float value);
    static void HandleMusicChanged(const SoundSettingsControls& controls, float value);
    // Stores the effects level, the music level and the vibration switch, in that order; a control
    // that is missing keeps the stored value.
    static void Save(const SoundSettingsControls& controls);

    // A slider's value as a whole level: to the nearest, halves to the even neighbour (4.5 gives 4).
    static int32_t ToLevel(float value);

private:
    engine::Ref<engine::Slider> _sfxSlider;
    engine::Ref<engine::Slider> _musicSlider;
    engine::ListenerId _sfxListener = 0;
    engine::ListenerId _musicListener = 0;
};

class SettingsUIManager : public engine::Component {
public:
    // ---- scene wiring ----
    engine::Ref<engine::GameObject> settingsPanel; // shown by Show, hidden by Hide and the save button
    engine::Ref<engine::Slider> sfxSlider;         // effects level, 0 to 10
    engine::Ref<engine::Slider> musicSlider;       // music level, 0 to 10
    engine::Ref<engine::Toggle> vibrationToggle;   // read when saving
    engine::Ref<engine::Text> sfxValueText;        // the effects level in decimal
    engine::Ref<engine::Text> musicValueText;      // the music level in decimal
    engine::Ref<engine::Button> saveButton;        // stores the settings and closes the panel

    // Sets the controls to the stored settings and opens the panel (the main menu's settings button).
    void Show();
    void Hide();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    SoundSettingsControls Controls() const;
    void HandleSaveClicked();

    SoundSettingsForm _form;
    ButtonBinding _saveBinding;
};

} // namespace game
