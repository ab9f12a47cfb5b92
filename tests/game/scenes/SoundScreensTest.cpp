// The sound manager and the pause panel as the real gameplay scene builds them: the pause button
// opens the panel over the level, its slider answers a finger, what resume stores is read back by
// the next run, home leaves with time running, and a clip missing from the library is said once.

#include <filesystem>
#include <string>

#include "e2e/GameplayFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Graphic.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SoundScreens.h"
#include "game/screens/PauseUIManager.h"
#include "game/screens/SoundManager.h"

namespace game::e2e {
namespace {

namespace names = screen_names;

// Drives the sound manager and the pause panel in the real scene with taps and drags, and checks
// the audio voices, the log and the stored settings. The clip library is shared by the whole
// process, so it is emptied before and after each test. Booting is left to the tests, because a
// clip must be registered before the scene is built to count as present.
class SoundScreensTest : public GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        engine::AudioClipLibrary::Clear();
    }
    void TearDown() override
    {
        GameplayFixture::TearDown();
        engine::AudioClipLibrary::Clear();
    }

    engine::Rect ScreenRect(const engine::GameObject& object) const
    {
        return object.GetComponent<engine::RectTransform>()->GetScreenRect();
    }
    // Presses the slider near its left end and drags the finger to `fraction` of its width.
    void DragSlider(const char* name, float fraction)
    {
        // Measured once, before the touch, so that all three touch points come from the same
        // rectangle.
        const engine::Rect r = ScreenRect(*Widget(name));
        engine::Input& input = world->System<engine::Input>();
        const float y = r.y + r.height / 2;
        // Each phase gets a frame of its own, so the slider sees a press, then a move, then a
        // release.
        input.InjectTouch(0, engine::TouchPhase::Began, {r.x + 2, y});
        Step(1, Frame);
        input.InjectTouch(0, engine::TouchPhase::Moved, {r.x + r.width * fraction, y});
        Step(1, Frame);
        // Let go where the drag ended, so that the release does not change the value.
        input.InjectTouch(0, engine::TouchPhase::Ended, {r.x + r.width * fraction, y});
        Step(1, Frame);
    }
    std::string LevelShown(const char* caption) const
    {
        // The label is named after its caption, as in SOUNDValue. A missing one gives a text that
        // matches no level, so the check fails with a readable message instead of a crash.
        const engine::GameObject* label = Widget(std::string(caption) + "Value");
        return label != nullptr ? label->GetComponent<engine::Text>()->text : "(none)";
    }
    // Counts over the whole log so far, not since the last call, so an unchanged number means that
    // no new warning came.
    int MissingClipWarnings() const
    {
        int n = 0;
        for (const auto& line : logLines) n += line.text.find("no sound clip") != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(SoundScreensTest, PauseStopsTheLevelAndResumeStoresWhatTheFingerSet)
{
    Boot();
    Step(2, Frame);
    ASSERT_TRUE(Tap(names::FightButton));
    ASSERT_TRUE(Tap(names::PauseButton));
    ASSERT_TRUE(Showing(names::PausePanel));
    EXPECT_EQ(world->time().timeScale, 0.0f);
    // The level before anything has been set: the top of the scale.
    EXPECT_EQ(LevelShown("SOUND"), "10");

    // The open panel is a centred card with its controls on it.
    const engine::Rect card = ScreenRect(Widget(names::PausePanel)->transform().Find("Card")->gameObject());
    const engine::Vector2 screen = world->System<engine::Input>().ScreenSize();
    EXPECT_NEAR(card.Center().x, screen.x / 2, 1);
    for (const char* control : {names::SfxSlider, names::MusicSlider, names::VibrationToggle, names::ResumeButton,
                                names::PauseHomeButton})
        EXPECT_TRUE(card.Contains(ScreenRect(*Widget(control)).Center())) << control;
    Tap(names::PauseButton); // under the backdrop, and a second pause would change nothing anyway
    EXPECT_TRUE(Showing(names::PausePanel));
    EXPECT_EQ(world->time().timeScale, 0.0f);

    // Three tenths of the width is level 3 of 10, and a volume of 0.3 on the source.
    DragSlider(names::SfxSlider, 0.3f);
    EXPECT_EQ(LevelShown("SOUND"), "3");
    EXPECT_FLOAT_EQ(SoundManager::Instance()->uiSfxSource.Get()->Volume(), 0.3f) << "previewed live";
    const double gameTime = world->time().time;
    StepSeconds(1);
    // Compared exactly: a whole second of frames must not add even a rounding error.
    EXPECT_EQ(world->time().time, gameTime) << "game time stands still while paused";

    ASSERT_TRUE(Tap(names::ResumeButton));
    EXPECT_FALSE(Showing(names::PausePanel));
    EXPECT_EQ(world->time().timeScale, 1.0f);
    // Read from the store after resume, whose tap closes the panel.
    EXPECT_EQ(StoredInts()[GlobalConstants::PrefsSfxVolume], 3);

    // A new run has nothing but what was stored, so a 3 here cannot be left over from memory.
    RestartFromDisk();
    Step(2, Frame);
    EXPECT_EQ(SoundManager::Instance()->SfxVolume(), 3);
    ASSERT_TRUE(Tap(names::PauseButton));
    EXPECT_EQ(LevelShown("SOUND"), "3");
    // The music slider was not touched, so storing the sound level must leave it alone.
    EXPECT_EQ(LevelShown("MUSIC"), "10");
}

TEST_F(SoundScreensTest, HomeFromPauseLeavesWithTimeRunningAndOneSoundManager)
{
    Boot();
    Step(2, Frame);
    ASSERT_TRUE(Tap(names::PauseButton));
    ASSERT_TRUE(Tap(names::PauseHomeButton));
    // Checked before the menu has loaded: time left at 0 would carry the pause into the next
    // scene.
    EXPECT_EQ(world->time().timeScale, 1.0f);
    ASSERT_TRUE(StepUntil([this] { return world->Scenes().ActiveSceneName() == GlobalConstants::MainMenuScene; }, 1));
    Step(2, Frame);
    // The manager lives on into the menu, and the copy which that scene brings must not stay
    // beside it.
    EXPECT_EQ(CountInScene<SoundManager>(), 1u);
    EXPECT_EQ(CountInScene<PauseUIManager>(), 0u) << "the menu has no pause panel";
    EXPECT_TRUE(Showing(menu_names::PlayButton));
}

TEST_F(SoundScreensTest, AClipMissingFromTheLibraryIsSaidOnceAndTheGamePlaysOn)
{
    // One of the nine clips is there, which leaves eight to be missed.
    engine::AudioClipLibrary::Register(clip_names::ButtonClick, 0.05f);
    Boot();
    Step(2, Frame);
    // The menu music is among the eight although the menu has not opened: the warnings do not wait
    // for a clip to be played.
    EXPECT_EQ(MissingClipWarnings(), 8) << "every clip but the click, once each";
    EXPECT_TRUE(Logged("no sound clip \"music_gameplay\"", engine::LogLevel::Warning));
    ASSERT_TRUE(Tap(names::PauseButton));
    ASSERT_TRUE(Tap(names::PauseHomeButton));
    StepSeconds(1);
    EXPECT_EQ(MissingClipWarnings(), 8) << "the next scene's copy says nothing new";
    EXPECT_TRUE(Showing(menu_names::PlayButton));
}

TEST_F(SoundScreensTest, TheRealSceneWiresEachClipToItsEvent)
{
    const char* all[] = {clip_names::MainMenuMusic, clip_names::GameplayMusic, clip_names::CloneAdd, clip_names::CloneRemove,
                         clip_names::GunChange, clip_names::BulletChange, clip_names::ButtonClick,
                         clip_names::LevelComplete, clip_names::LevelFail};
    // A voice is listed while its clip sounds. With a short clip it could be gone before the check
    // looks for it.
    for (const char* clip : all) engine::AudioClipLibrary::Register(clip, 30.0f); // long enough to stay listed
    Boot();
    Step(2, Frame);
    EXPECT_EQ(MissingClipWarnings(), 0);
    // Counts the voices playing one clip. A voice may have none, so that is tested before the name
    // is read.
    const auto sounding = [this](const char* clip) {
        int n = 0;
        for (const engine::AudioVoice& voice : world->System<engine::AudioSystem>().Voices())
            n += voice.clip && voice.clip->name == clip ? 1 : 0;
        return n;
    };
    EXPECT_EQ(sounding(clip_names::GameplayMusic), 1);
    EXPECT_EQ(sounding(clip_names::GunChange), 1) << "the level start hands the squad its gun";
    ASSERT_TRUE(Tap(names::FightButton));
    EXPECT_EQ(sounding(clip_names::ButtonClick), 1);
    // Plays the level to a real win, so the sound comes from the game's own ending and not from an
    // event raised here.
    ASSERT_TRUE(WinByKillingEveryEnemy(120));
    EXPECT_EQ(sounding(clip_names::LevelComplete), 1);
    EXPECT_EQ(sounding(clip_names::LevelFail), 0);
    // Raised directly, so that the two clone sounds can be told apart: adding must leave the
    // removal clip silent.
    EventManager::TriggerClonesAdded(2);
    EXPECT_EQ(sounding(clip_names::CloneAdd), 1);
    EXPECT_EQ(sounding(clip_names::CloneRemove), 0);
    EventManager::TriggerClonesRemoved(1);
    EXPECT_EQ(sounding(clip_names::CloneRemove), 1);
    // Checked last, so it also covers the win and the clone events above.
    EXPECT_EQ(sounding(clip_names::MainMenuMusic), 0);
}

TEST_F(SoundScreensTest, EveryClipTheSoundManagerNamesShipsWithTheGame)
{
    // Looks at the files alone and boots nothing. The name of a clip is also its file name:
    // music_gameplay must be there as music_gameplay.wav.
    const std::filesystem::path folder = std::filesystem::path(SQUADLANES_CONTENT_DIR) / "audio";
    for (const char* clip : {clip_names::MainMenuMusic, clip_names::GameplayMusic, clip_names::CloneAdd,
                             clip_names::CloneRemove, clip_names::GunChange, clip_names::BulletChange,
                             clip_names::ButtonClick, clip_names::LevelComplete, clip_names::LevelFail})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / (std::string(clip) + ".wav"))) << clip;
}

} // namespace
} // namespace game::e2e
