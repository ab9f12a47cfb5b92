// The settings and pause panels: their controls show the stored settings, a dragged slider previews
// its level, leaving through save, resume or home stores all three settings, and the pause panel
// stops game time while it is open.

#include "SoundFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/screens/PauseUIManager.h"
#include "game/screens/SettingsUIManager.h"
#include "game/screens/UIManager.h"

namespace game::sound_test {
namespace {

// SetUp makes the sound manager, and each test then builds the panel it needs. The button pointers
// and control sets stay empty until the matching build method has run.
class SoundPanelsTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The levels go into the store before the manager is built, so that it reads them. They
        // differ from each other and from the default of 10, which exposes a mix-up. They are not
        // saved, so StoredInt answers -100 until a setting is written to the file.
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsSfxVolume, 7);
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsMusicVolume, 3);
        sound = &BuildManager();
        clicks = 0;
        EventManager::OnUiButtonClicked.Add<&SoundPanelsTest::CountClick>(this);
        EventManager::OnLevelCleanupRequested.Add<&SoundPanelsTest::CountCleanup>(this);
    }
    void TearDown() override
    {
        // The hub's events are static and outlive the fixture, so a handler left bound to this
        // object would be called after it is gone.
        EventManager::OnUiButtonClicked.Remove<&SoundPanelsTest::CountClick>(this);
        EventManager::OnLevelCleanupRequested.Remove<&SoundPanelsTest::CountCleanup>(this);
        SoundFixture::TearDown();
    }

    // The shared controls under `panel`. The sliders run from 0 to 10 in fractions, so the panel's
    // own rounding is what the labels show.
    SoundSettingsControls MakeControls(engine::GameObject& panel)
    {
        auto child = [&](const char* name) -> engine::GameObject& { return world->CreateObject(name, &panel.transform()); };
        SoundSettingsControls c;
        c.sfxSlider = &child("Sfx").AddComponent<engine::Slider>();
        c.musicSlider = &child("Music").AddComponent<engine::Slider>();
        // The range has to reach 10 before a panel puts a stored level such as 7 on the slider.
        c.sfxSlider->SetMaxValue(10);
        c.musicSlider->SetMaxValue(10);
        c.vibrationToggle = &child("Vibration").AddComponent<engine::Toggle>();
        c.sfxValueText = &child("SfxText").AddComponent<engine::Text>();
        c.musicValueText = &child("MusicText").AddComponent<engine::Text>();
        return c;
    }

    // The panel component on an always-active holder, its panel object hidden below it; `wire`
    // adds the panel's own buttons.
    template <class Panel>
    Panel& BuildPanel(const char* name, SoundSettingsControls& controls,
                      const std::function<void(Panel&, engine::GameObject& panel)>& wire)
    {
        Panel* built = nullptr;
        world->CreateObject(std::string(name) + "Screen", nullptr, [&](engine::GameObject& holder) {
            engine::GameObject& panel = world->CreateObject(std::string(name) + "Panel", &holder.transform());
            auto& component = holder.AddComponent<Panel>();
            // The caller's set keeps its own handles to the controls, so a test can still move a
            // slider or read a label after clearing the panel's reference to it.
            controls = MakeControls(panel);
            component.sfxSlider = controls.sfxSlider;
            component.musicSlider = controls.musicSlider;
            component.vibrationToggle = controls.vibrationToggle;
            component.sfxValueText = controls.sfxValueText;
            component.musicValueText = controls.musicValueText;
            // Buttons are wired inside the creation callback, like the controls above, so the
            // component has them by the time its holder is finished.
            wire(component, panel);
            // Since the panel starts hidden, a test that finds it shown knows that Show did it.
            panel.SetActive(false);
            built = &component;
        });
        return *built;
    }

    engine::Button& MakeButton(engine::GameObject& panel, const char* name)
    {
        return world->CreateObject(name, &panel.transform()).AddComponent<engine::Button>();
    }

    SettingsUIManager& BuildSettings()
    {
        return BuildPanel<SettingsUIManager>("Settings", settingsControls, [&](SettingsUIManager& s, engine::GameObject& panel) {
            s.settingsPanel = &panel;
            saveButton = &MakeButton(panel, "Save");
            s.saveButton = saveButton;
        });
    }

    PauseUIManager& BuildPause()
    {
        return BuildPanel<PauseUIManager>("Pause", pauseControls, [&](PauseUIManager& p, engine::GameObject& panel) {
            p.pausePanel = &panel;
            resumeButton = &MakeButton(panel, "Resume");
            homeButton = &MakeButton(panel, "Home");
            p.resumeButton = resumeButton;
            p.homeButton = homeButton;
        });
    }

    // A gameplay root whose screens go home from the pause panel.
    void BuildGameplayRoot()
    {
        world->CreateObject("Gameplay", nullptr, [&](engine::GameObject& o) {
            auto& root = o.AddComponent<GameManager>();
            // The screens hang below the root and are reached through it; this is the link by
            // which the home button gets to the main menu.
            root.uiManager = &world->CreateObject("Screens", &o.transform()).AddComponent<UIManager>();
        });
    }

    bool PanelShown(const engine::Component& panel) const
    {
        // The pointer cast gives null for a pause panel, which leads to the second cast. That one
        // is a reference cast and throws for any other component, so a wrong argument cannot pass
        // as a hidden panel.
        const auto* settings = dynamic_cast<const SettingsUIManager*>(&panel);
        const engine::GameObject* shown = settings ? settings->settingsPanel.Get()
                                                   : dynamic_cast<const PauseUIManager&>(panel).pausePanel.Get();
        return shown->ActiveSelf();
    }

    SoundManager* sound = nullptr;
    // Each kind of panel has its own set, so a test can build both without losing the handles of
    // the first.
    SoundSettingsControls settingsControls, pauseControls;
    engine::Button* saveButton = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* homeButton = nullptr;
    int clicks = 0;
    int cleanups = 0;

private:
    void CountClick() { ++clicks; }
    void CountCleanup() { ++cleanups; }
};

TEST_F(SoundPanelsTest, ShowSetsTheControlsToTheStoredSettingsWithoutPreviewing)
{
    SettingsUIManager& settings = BuildSettings();
    sound->SetVibrationEnabled(false);
    sound->PreviewSfxVolume(1); // a preview left over must not be mistaken for the setting
    settings.Show();
    EXPECT_TRUE(PanelShown(settings));
    EXPECT_FLOAT_EQ(settingsControls.sfxSlider->Value(), 7);
    EXPECT_FLOAT_EQ(settingsControls.musicSlider->Value(), 3);
    EXPECT_FALSE(settingsControls.vibrationToggle->IsOn());
    EXPECT_EQ(settingsControls.sfxValueText->text, "7");
    EXPECT_EQ(settingsControls.musicValueText->text, "3");
    // The leftover preview of level 1 is still heard at 0.1. Had Show set the slider with
    // notification, the panel would have previewed 7 and the volume would be 0.7.
    EXPECT_FLOAT_EQ(Volume(sound->uiSfxSource), 0.1f) << "setting the sliders notifies nobody";
}

TEST_F(SoundPanelsTest, ADraggedSliderShowsItsWholeLevelAndPreviewsIt)
{
    SettingsUIManager& settings = BuildSettings();
    settings.Show();
    // Halves go to the even neighbour: 3.5 and 4.5 both become 4, while 5.5 becomes 6. The volume
    // follows the rounded level and not the slider, so 2.49 is heard at 0.2.
    const struct {
        float value;
        const char* shown;
        float volume;
    } cases[] = {{3.5f, "4", 0.4f}, {4.5f, "4", 0.4f}, {5.5f, "6", 0.6f}, {2.49f, "2", 0.2f}, {10, "10", 1.0f}, {0, "0", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        settingsControls.sfxSlider->SetValue(c.value);
        EXPECT_EQ(settingsControls.sfxValueText->text, c.shown);
        for (const auto* source : {&sound->playerSfxSource, &sound->obstacleSfxSource, &sound->enemySfxSource, &sound->uiSfxSource})
            EXPECT_FLOAT_EQ(Volume(*source), c.volume);
        settingsControls.musicSlider->SetValue(c.value);
        EXPECT_EQ(settingsControls.musicValueText->text, c.shown);
        EXPECT_FLOAT_EQ(Volume(sound->musicSource), c.volume);
    }
    EXPECT_EQ(sound->SfxVolume(), 7) << "a preview is not stored";
    // The 7 from SetUp was never saved, so the file has no such key yet; any answer but -100 would
    // mean that dragging wrote to it.
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsSfxVolume), -100);
}

TEST_F(SoundPanelsTest, SaveStoresTheRoundedLevelsVibratesWhenOnAndClosesThePanel)
{
    const struct {
        const char* name;
        bool vibration;
        int vibrations;
    } cases[] = {{"vibration on", true, 1}, {"vibration off", false, 0}};
    // Both rows use the same panel, so the second also shows that a saved and closed panel can be
    // opened again.
    SettingsUIManager& settings = BuildSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.Show();
        settingsControls.sfxSlider->SetValue(3.5f);
        settingsControls.musicSlider->SetValue(8);
        settingsControls.vibrationToggle->SetIsOn(c.vibration);
        // Cleared just before the press, so that the count covers what saving does and nothing
        // earlier.
        motor->calls = 0;
        clicks = 0;
        ASSERT_TRUE(saveButton->Press());
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(motor->calls, c.vibrations);
        EXPECT_FALSE(PanelShown(settings));
        // Saving rounds as the label does: the slider stands at 3.5, and 4 is what reaches the
        // file and, as 0.4, the sources.
        EXPECT_EQ(StoredInt(GlobalConstants::PrefsSfxVolume), 4);
        EXPECT_EQ(StoredInt(GlobalConstants::PrefsMusicVolume), 8);
        EXPECT_EQ(StoredInt(GlobalConstants::PrefsVibrationEnabled), c.vibration ? 1 : 0);
        EXPECT_FLOAT_EQ(Volume(sound->uiSfxSource), 0.4f);
    }
}

TEST_F(SoundPanelsTest, MissingControlsKeepTheStoredSettings)
{
    SettingsUIManager& settings = BuildSettings();
    // With vibration off, a save that took a missing toggle for "on" would be noticed at the end.
    sound->SetVibrationEnabled(false);
    settings.sfxSlider.Reset();
    settings.vibrationToggle.Reset();
    settings.sfxValueText.Reset();
    settings.Show();
    settingsControls.musicSlider->SetValue(9);
    ASSERT_TRUE(saveButton->Press());
    EXPECT_EQ(sound->SfxVolume(), 7);
    // The music slider is still wired, so its new level is saved as usual while the two settings
    // without a control keep their values.
    EXPECT_EQ(sound->MusicVolume(), 9);
    EXPECT_FALSE(sound->VibrationEnabled());
}

TEST_F(SoundPanelsTest, WithoutASoundManagerThePanelsOpenAndCloseAndStoreNothing)
{
    // The manager has to be fully gone before the panels are built and used, hence the step and
    // the check that no instance remains.
    world->Destroy(sound->gameObject());
    Step();
    ASSERT_EQ(SoundManager::Instance(), nullptr);
    SettingsUIManager& settings = BuildSettings();
    PauseUIManager& pause = BuildPause();

    settings.Show();
    EXPECT_TRUE(PanelShown(settings));
    settingsControls.sfxSlider->SetValue(2);
    // The label still follows the slider because the panel does the rounding itself; the manager
    // is needed for the volumes and the storing.
    EXPECT_EQ(settingsControls.sfxValueText->text, "2");
    ASSERT_TRUE(saveButton->Press());
    EXPECT_FALSE(PanelShown(settings));

    pause.Show();
    EXPECT_EQ(world->time().timeScale, 0.0f);
    ASSERT_TRUE(resumeButton->Press());
    EXPECT_EQ(world->time().timeScale, 1.0f);
    // Vibration is the key to ask for, since SetUp put both volume keys into the live store and
    // they would be found in any case.
    EXPECT_FALSE(engine::Prefs::Default().HasKey(GlobalConstants::PrefsVibrationEnabled));
}

TEST_F(SoundPanelsTest, ADisabledPanelHearsNeitherItsSlidersNorItsButtons)
{
    SettingsUIManager& settings = BuildSettings();
    settings.Show();
    // This disables the component and leaves the panel object active, so the panel stays visible
    // while its label and the volume keep showing level 7.
    settings.SetEnabled(false);
    settingsControls.sfxSlider->SetValue(1);
    EXPECT_EQ(settingsControls.sfxValueText->text, "7");
    EXPECT_FLOAT_EQ(Volume(sound->uiSfxSource), 0.7f);
    saveButton->Press();
    // The hub's click event is raised by the panel's own handler, so a press that the panel does
    // not hear is not counted either.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(PanelShown(settings));
}

TEST_F(SoundPanelsTest, ThePausePanelStopsTimeUntilResumeWhichStoresTheSettings)
{
    PauseUIManager& pause = BuildPause();
    world->time().timeScale = 0.5f; // whatever ran before, resuming sets 1
    pause.Show();
    EXPECT_TRUE(pause.IsPaused());
    EXPECT_TRUE(PanelShown(pause));
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_FLOAT_EQ(pauseControls.sfxSlider->Value(), 7);

    // A second press of the pause button while open changes nothing.
    pause.Show();
    EXPECT_TRUE(PanelShown(pause));
    EXPECT_EQ(world->time().timeScale, 0.0f);

    pauseControls.sfxSlider->SetValue(2);
    pauseControls.vibrationToggle->SetIsOn(true);
    // Cleared after the toggle is set, so the single vibration counted below belongs to the press
    // of resume.
    motor->calls = 0;
    ASSERT_TRUE(resumeButton->Press());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(pause.IsPaused());
    EXPECT_FALSE(PanelShown(pause));
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsSfxVolume), 2);
    // The music slider was not touched. Show had set it to 3, and resume writes that level to the
    // file along with the changed one.
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsMusicVolume), 3);
    EXPECT_EQ(motor->calls, 1) << "saving with vibration on vibrates once";
}

TEST_F(SoundPanelsTest, HideResumesWithoutStoring)
{
    PauseUIManager& pause = BuildPause();
    pause.Show();
    // Moving the slider gives Hide something to discard: the 9 must reach neither the manager's
    // setting nor the file.
    pauseControls.musicSlider->SetValue(9);
    pause.Hide();
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_FALSE(PanelShown(pause));
    EXPECT_EQ(sound->MusicVolume(), 3);
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsMusicVolume), -100);
    // Only a change of state touches the time scale: hiding a running panel leaves it alone.
    world->time().timeScale = 0.25f;
    pause.Hide();
    EXPECT_EQ(world->time().timeScale, 0.25f);
}

TEST_F(SoundPanelsTest, HomeStoresResumesAndLeavesForTheMainMenu)
{
    BuildGameplayRoot();
    PauseUIManager& pause = BuildPause();
    // The root and the panel get a step to come up before the game is paused.
    Step();
    pause.Show();
    pauseControls.musicSlider->SetValue(6);
    ASSERT_TRUE(homeButton->Press());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsMusicVolume), 6);
    // This is checked before the next step, so the cleanup request must have been raised within
    // the press itself.
    EXPECT_EQ(cleanups, 1) << "the screens clear the level";
    // The scene is checked after a step, which gives the change requested by the press time to
    // take place.
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), GlobalConstants::MainMenuScene);
    // The main menu brings its own copy of the manager, and that copy gives way to the one built
    // in SetUp.
    EXPECT_EQ(SoundManager::Instance(), sound) << "the kept manager came along";
}

TEST_F(SoundPanelsTest, HomeWithoutAGameplayRootOnlyStoresAndResumes)
{
    PauseUIManager& pause = BuildPause();
    pause.Show();
    ASSERT_TRUE(homeButton->Press());
    EXPECT_EQ(world->time().timeScale, 1.0f);
    // The cleanup comes from the screens below a gameplay root. With no root there is nobody to
    // raise it or to ask for the main menu, yet the panel's own part of the work is still done.
    EXPECT_EQ(cleanups, 0);
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "");
}

} // namespace
} // namespace game::sound_test
