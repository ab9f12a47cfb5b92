/*
 * Carries the sound settings between a panel's controls and the SoundManager. Refresh copies the
 * stored values into the controls, the slider listeners preview each change, and Save reads the
 * controls back and stores them. Those steps are static and take the controls as an argument, so
 * the form's only state is its two listener registrations. SettingsUIManager binds the form while
 * enabled; its save button runs Save and then hides the panel.
 */
#include "game/screens/SettingsUIManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "game/core/EventManager.h"
#include "game/screens/SoundManager.h"

namespace game {

namespace {

void SetLabel(engine::Text* label, int32_t level)
{
    if (label != nullptr) label->text = std::to_string(level);
}

} // namespace

// ---- the shared form ----

int32_t SoundSettingsForm::ToLevel(float value)
{
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    // The bounds are doubles because float cannot hold 2147483647: it would round up to 2147483648
    // and overflow the cast.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int32_t>(std::clamp(std::nearbyint(static_cast<double>(value)), lo, hi));
}

void SoundSettingsForm::Bind(const SoundSettingsControls& controls, std::function<SoundSettingsControls()> current)
{
    // Drops earlier listeners first, so binding twice does not handle one slider move twice.
    Unbind();
    if (controls.sfxSlider != nullptr) {
        _sfxSlider = engine::Ref<engine::Slider>(controls.sfxSlider);
        _sfxListener = controls.sfxSlider->onValueChanged.AddListener(
            [current](float value) { HandleSfxChanged(current(), value); });
    }
    if (controls.musicSlider != nullptr) {
        _musicSlider = engine::Ref<engine::Slider>(controls.musicSlider);
        // `current` can be moved here only because the effects listener above took its own copy.
        _musicListener = controls.musicSlider->onValueChanged.AddListener(
            [current = std::move(current)](float value) { HandleMusicChanged(current(), value); });
    }
}

void SoundSettingsForm::Unbind()
{
    // A slider that no longer resolves is skipped. Clearing the refs and ids afterwards makes a
    // second call harmless, which the destructor relies on after OnDisable.
    if (engine::Slider* slider = _sfxSlider.Get()) slider->onValueChanged.RemoveListener(_sfxListener);
    if (engine::Slider* slider = _musicSlider.Get()) slider->onValueChanged.RemoveListener(_musicListener);
    _sfxSlider.Reset();
    _musicSlider.Reset();
    _sfxListener = _musicListener = 0;
}

void SoundSettingsForm::Refresh(const SoundSettingsControls& controls)
{
    const SoundManager* sound = SoundManager::Instance();
    if (sound == nullptr) return;
    // Setting without notifying keeps the listeners from previewing, so the labels, which they
    // would otherwise update, are written directly below.
    if (controls.sfxSlider != nullptr) controls.sfxSlider->SetValueWithoutNotify(static_cast<float>(sound->SfxVolume()));
    if (controls.musicSlider != nullptr)
        controls.musicSlider->SetValueWithoutNotify(static_cast<float>(sound->MusicVolume()));
    if (controls.vibrationToggle != nullptr) controls.vibrationToggle->SetIsOnWithoutNotify(sound->VibrationEnabled());
    SetLabel(controls.sfxValueText, sound->SfxVolume());
    SetLabel(controls.musicValueText, sound->MusicVolume());
}

void SoundSettingsForm::HandleSfxChanged(const SoundSettingsControls& controls, float value)
{
    const int32_t level = ToLevel(value);
    SetLabel(controls.sfxValueText, level);
    if (SoundManager* sound = SoundManager::Instance()) sound->PreviewSfxVolume(level);
}

void SoundSettingsForm::HandleMusicChanged(const SoundSettingsControls& controls, float value)
{
    const int32_t level = ToLevel(value);
    SetLabel(controls.musicValueText, level);
    if (SoundManager* sound = SoundManager::Instance()) sound->PreviewMusicVolume(level);
}

void SoundSettingsForm::Save(const SoundSettingsControls& controls)
{
    SoundManager* sound = SoundManager::Instance();
    if (sound == nullptr) return;
    const int32_t sfx = controls.sfxSlider != nullptr ? ToLevel(controls.sfxSlider->Value()) : sound->SfxVolume();
    const int32_t music = controls.musicSlider != nullptr ? ToLevel(controls.musicSlider->Value()) : sound->MusicVolume();
    const bool vibration = controls.vibrationToggle != nullptr ? controls.vibrationToggle->IsOn() : sound->VibrationEnabled();
    // This setter applies both stored volumes. With music stored at 7 and previewed at 3, the
    // music source goes to 0.7 here and back to 0.3 on the next line, so the music level must be
    // read beforehand.
    sound->SetSfxVolume(sfx);
    sound->SetMusicVolume(music);
    sound->SetVibrationEnabled(vibration);
}

// ---- the settings panel ----

SoundSettingsControls SettingsUIManager::Controls() const
{
    return {sfxSlider.Get(), musicSlider.Get(), vibrationToggle.Get(), sfxValueText.Get(), musicValueText.Get()};
}

void SettingsUIManager::OnEnable()
{
    // The listener holds a Ref, not `this`; once the panel is gone it gets empty controls, and the
    // handlers skip the missing label.
    _form.Bind(Controls(), [self = engine::Ref<SettingsUIManager>(this)] {
        return self ? self->Controls() : SoundSettingsControls{};
    });
    _saveBinding.Bind(saveButton.Get(), [this] { HandleSaveClicked(); });
}

void SettingsUIManager::OnDisable()
{
    _form.Unbind();
    _saveBinding.Unbind();
}

void SettingsUIManager::Show()
{
    // Refreshing before activation opens the panel with the stored values.
    SoundSettingsForm::Refresh(Controls());
    if (engine::GameObject* panel = settingsPanel.Get()) panel->SetActive(true);
}

void SettingsUIManager::Hide()
{
    if (engine::GameObject* panel = settingsPanel.Get()) panel->SetActive(false);
}

// There is no cancel: leaving through save keeps what the sliders previewed.
void SettingsUIManager::HandleSaveClicked()
{
    EventManager::TriggerUiButtonClicked();
    SoundSettingsForm::Save(Controls());
    Hide();
}

} // namespace game
