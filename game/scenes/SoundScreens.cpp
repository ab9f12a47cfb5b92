/*
 * Builds the sound manager with its sources and clips, and the settings and pause panels that edit
 * its levels. Both panels come from one shared routine, which lays out the backdrop, card and
 * common controls and returns pointers to them. Each panel's builder then adds its own buttons,
 * passes the pointers to its component and hides the panel. The code here creates and connects
 * objects but sets no volume and plays nothing.
 */
#include "game/scenes/SoundScreens.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/scenes/UiLayout.h"
#include "game/screens/PauseUIManager.h"
#include "game/screens/SettingsUIManager.h"
#include "game/screens/SoundManager.h"

namespace game {

namespace {

using engine::Vector2;
using ui::Place;
namespace palette = ui::palette;

// Card and rows are centred: 900 of the 1080 reference units leaves 90 on each side of the card,
// and a 720 row leaves another 90 inside it.
constexpr float CardWidth = 900;
constexpr float RowWidth = 720;

// Gives each source a child object of its own under the parent, so the sources can be told apart
// by name.
engine::Ref<engine::AudioSource> CreateSource(engine::Transform& parent, const char* name)
{
    engine::GameObject& object = parent.gameObject().world().CreateObject(name, &parent);
    return engine::Ref<engine::AudioSource>(&object.AddComponent<engine::AudioSource>());
}

engine::AudioClipPtr Clip(const char* name) { return engine::AudioClipLibrary::FindOrWarnOnce(name, "SoundManager"); }

// A caption on the left of a row and, when wanted, its level on the right.
engine::Text* CreateRowLabels(engine::Transform& card, const char* caption, float y, bool withValue)
{
    // Caption and value use the same rectangle and differ only in alignment, so a long caption
    // would run into the number. Object names come from the caption: "SOUND" makes "SOUNDCaption"
    // and "SOUNDValue", so rewording a caption also renames its objects.
    ui::CreateLabel(card, std::string(caption) + "Caption", Place::At({0.5f, 1}, {RowWidth, 70}, {0, y}), caption, 50,
                    palette::Ink, true, engine::TextAlignment::MiddleLeft);
    // A row without a level returns null, so callers must not use the result for such rows.
    if (!withValue) return nullptr;
    return &ui::CreateLabel(card, std::string(caption) + "Value", Place::At({0.5f, 1}, {RowWidth, 70}, {0, y}), "10", 50,
                            palette::Muted, true, engine::TextAlignment::MiddleRight);
}

// The dimmed backdrop (the panel, hidden) with its card, its title ribbon and the shared controls.
struct PanelParts {
    engine::GameObject* panel = nullptr;
    engine::Transform* card = nullptr;
    // These pointers refer to objects that belong to the scene; this struct only carries them from
    // the shared layout to the panel's builder and frees nothing.
    SoundSettingsControls controls;
};

// Control rows are anchored to the card's top edge, so a different card height leaves them in
// place and changes only the room below them, where the callers put their buttons. Each labelled
// slider takes 200 units: captions at -130 and -330, sliders at -210 and -410. The panel is
// returned still active.
PanelParts BuildPanel(engine::Transform& holder, const char* name, const char* title, float cardHeight)
{
    PanelParts parts;
    engine::Image& backdrop = ui::CreatePanel(holder, name, Place::Fill(), palette::Dim);
    parts.panel = &backdrop.gameObject();
    engine::Image& card =
        ui::CreatePanel(backdrop.transform(), "Card", Place::Centre({CardWidth, cardHeight}, {0, 40}), palette::Card, 56);
    engine::Transform& c = card.transform();
    parts.card = &c;
    engine::Image& ribbon = ui::CreatePanel(c, "Ribbon", Place::At({0.5f, 1}, {700, 150}, {0, 70}), palette::Blue, 40);
    ui::CreateLabel(ribbon.transform(), "Title", Place::Fill(), title, 76);

    parts.controls.sfxValueText = CreateRowLabels(c, "SOUND", -130, true);
    // The upper end comes from SoundManager, so both sliders follow if its number of levels
    // changes.
    parts.controls.sfxSlider =
        &ui::CreateSlider(c, screen_names::SfxSlider, Place::At({0.5f, 1}, {RowWidth, 90}, {0, -210}), 0,
                          static_cast<float>(SoundManager::MaxLevel), palette::Orange);
    parts.controls.musicValueText = CreateRowLabels(c, "MUSIC", -330, true);
    parts.controls.musicSlider =
        &ui::CreateSlider(c, screen_names::MusicSlider, Place::At({0.5f, 1}, {RowWidth, 90}, {0, -410}), 0,
                          static_cast<float>(SoundManager::MaxLevel), palette::Blue);
    CreateRowLabels(c, "VIBRATION", -555, false);
    // The box is 110 wide and centred at 720 / 2 - 55 = 305, so its right edge lands at 360, flush
    // with the end of the row.
    parts.controls.vibrationToggle = &ui::CreateToggle(
        c, screen_names::VibrationToggle, Place::At({0.5f, 1}, {110, 110}, {RowWidth * 0.5f - 55, -535}), palette::Green);
    return parts;
}

// Both panels keep the shared controls in fields of the same names.
template <class Panel>
void WireControls(Panel& panel, const SoundSettingsControls& controls)
{
    // The two panel classes are matched by field name alone, so renaming one of these fields in
    // either class stops the build here.
    panel.sfxSlider = controls.sfxSlider;
    panel.musicSlider = controls.musicSlider;
    panel.vibrationToggle = controls.vibrationToggle;
    panel.sfxValueText = controls.sfxValueText;
    panel.musicValueText = controls.musicValueText;
}

engine::GameObject& CreateHolder(engine::Transform& canvas, const char* name)
{
    return ui::CreateRect(canvas, name, Place::Fill());
}

} // namespace

void BuildSoundManager(engine::World& world)
{
    // The sources are made inside the callback because they need this object's transform as their
    // parent.
    world.CreateObject("SoundManager", nullptr, [](engine::GameObject& o) {
        engine::Transform& t = o.transform();
        auto& sound = o.AddComponent<SoundManager>();
        sound.musicSource = CreateSource(t, "Music");
        sound.playerSfxSource = CreateSource(t, "PlayerSfx");
        sound.obstacleSfxSource = CreateSource(t, "ObstacleSfx");
        sound.enemySfxSource = CreateSource(t, "EnemySfx");
        sound.uiSfxSource = CreateSource(t, "UiSfx");
        sound.mainMenuMusic = Clip(clip_names::MainMenuMusic);
        sound.gameplayMusic = Clip(clip_names::GameplayMusic);
        sound.cloneAddSfx = Clip(clip_names::CloneAdd);
        sound.cloneRemoveSfx = Clip(clip_names::CloneRemove);
        sound.gunChangeSfx = Clip(clip_names::GunChange);
        sound.bulletChangeSfx = Clip(clip_names::BulletChange);
        sound.uiButtonClickSfx = Clip(clip_names::ButtonClick);
        sound.uiLevelCompleteSfx = Clip(clip_names::LevelComplete);
        sound.uiLevelFailSfx = Clip(clip_names::LevelFail);
    });
}

SettingsUIManager& BuildSettingsPanel(engine::Transform& canvas)
{
    engine::GameObject& holder = CreateHolder(canvas, "SettingsScreen");
    PanelParts parts = BuildPanel(holder.transform(), screen_names::SettingsPanel, "SETTINGS", 1000);
    ui::ButtonStyle saveStyle;
    saveStyle.face = palette::Green;
    engine::Button& save = ui::CreateButton(*parts.card, screen_names::SaveButton,
                                            Place::At({0.5f, 0}, {640, 150}, {0, 70}), "SAVE", saveStyle);

    auto& settings = holder.AddComponent<SettingsUIManager>();
    settings.settingsPanel = parts.panel;
    WireControls(settings, parts.controls);
    settings.saveButton = &save;
    // The shared layout leaves the panel active, so it must be hidden here or it would cover the
    // canvas when the scene opens. Only the panel is switched off; the holder with the component
    // stays on.
    parts.panel->SetActive(false);
    return settings;
}

// The card is 180 taller than the settings card to fit a second button. Resume sits 180 higher
// than Save does, so both are 930 below the card's top (1180 - 250 and 1000 - 70) and keep the
// same distance from the controls.
PauseUIManager& BuildPausePanel(engine::Transform& canvas)
{
    engine::GameObject& holder = CreateHolder(canvas, "PauseScreen");
    PanelParts parts = BuildPanel(holder.transform(), screen_names::PausePanel, "PAUSED", 1180);
    ui::ButtonStyle resumeStyle;
    resumeStyle.face = palette::Green;
    engine::Button& resume = ui::CreateButton(*parts.card, screen_names::ResumeButton,
                                              Place::At({0.5f, 0}, {640, 150}, {0, 250}), "RESUME", resumeStyle);
    ui::ButtonStyle homeStyle;
    // The muted face and smaller text make leaving for the menu less prominent than resuming.
    homeStyle.face = palette::Muted;
    homeStyle.fontSize = 56;
    engine::Button& home = ui::CreateButton(*parts.card, screen_names::PauseHomeButton,
                                            Place::At({0.5f, 0}, {640, 130}, {0, 80}), "HOME", homeStyle);

    auto& pause = holder.AddComponent<PauseUIManager>();
    pause.pausePanel = parts.panel;
    WireControls(pause, parts.controls);
    pause.resumeButton = &resume;
    pause.homeButton = &home;
    parts.panel->SetActive(false);
    return pause;
}

} // namespace game
