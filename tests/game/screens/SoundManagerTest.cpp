// The sound manager: its three stored settings, the volumes they give the sources, the music each
// scene asks for, the one-shots and vibrations of the hub's events, and the copy a scene brings.

#include "SoundFixture.h"

#include <optional>

#include "game/core/EventManager.h"

namespace game::sound_test {
namespace {

using SoundManagerTest = SoundFixture;

// The default for vibration and the stored values can only show their effect while a manager is
// being created, so each row builds its own manager and removes it again.
TEST_F(SoundManagerTest, TheSettingsAreReadFromTheStoreAtCreation)
{
    const struct {
        const char* name;
        std::optional<int> sfx, music, vibration; // stored values; nullopt: nothing stored
        bool defaultVibration;
        int wantSfx, wantMusic;
        bool wantVibration;
        float wantSfxVolume, wantMusicVolume;
    } cases[] = {
        {"first run", {}, {}, {}, true, 10, 10, true, 1.0f, 1.0f},
        {"first run, vibration off by default", {}, {}, {}, false, 10, 10, false, 1.0f, 1.0f},
        {"stored levels", 3, 7, 0, true, 3, 7, false, 0.3f, 0.7f},
        {"vibration stored as 2 is off", 5, 5, 2, true, 5, 5, false, 0.5f, 0.5f},
        {"out of range: read as stored, volume clamped", 15, -3, 1, false, 15, -3, true, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Prefs& prefs = engine::Prefs::Default();
        // Clearing first makes an empty optional mean a missing key whatever the rows before it
        // stored, so rows can be added or moved freely.
        prefs.DeleteAll();
        if (c.sfx) prefs.SetInt(GlobalConstants::PrefsSfxVolume, *c.sfx);
        if (c.music) prefs.SetInt(GlobalConstants::PrefsMusicVolume, *c.music);
        if (c.vibration) prefs.SetInt(GlobalConstants::PrefsVibrationEnabled, *c.vibration);

        // The default has to be set in the callback, which runs while the object is still being
        // built. Set on the returned manager, it would come after the settings were read, and the
        // second row would see vibration on.
        SoundManager& sound = BuildManager([&](SoundManager& s) { s.defaultVibrationEnabled = c.defaultVibration; });
        EXPECT_EQ(SoundManager::Instance(), &sound);
        EXPECT_EQ(sound.SfxVolume(), c.wantSfx);
        EXPECT_EQ(sound.MusicVolume(), c.wantMusic);
        EXPECT_EQ(sound.VibrationEnabled(), c.wantVibration);
        // The four effect sources share one level, and a volume is that level divided by 10 and
        // held to 0..1. Level 3 gives 0.3; level 15 would give 1.5 and ends at 1.0, although
        // SfxVolume() still answers 15.
        for (const auto* source : {&sound.playerSfxSource, &sound.obstacleSfxSource, &sound.enemySfxSource, &sound.uiSfxSource})
            EXPECT_FLOAT_EQ(Volume(*source), c.wantSfxVolume);
        EXPECT_FLOAT_EQ(Volume(sound.musicSource), c.wantMusicVolume);

        // The manager must be gone before the next row builds one, or the newcomer would find an
        // instance in place and destroy itself as a second copy.
        world->Destroy(sound.gameObject());
        Step();
    }
}

TEST_F(SoundManagerTest, SettersClampStoreSaveAndApply)
{
    SoundManager& sound = BuildManager();
    const struct {
        int asked, stored;
    } cases[] = {{4, 4}, {0, 0}, {10, 10}, {12, 10}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        sound.SetSfxVolume(c.asked);
        EXPECT_EQ(sound.SfxVolume(), c.stored);
        // StoredInt reads the file anew, so a level that was set but not saved would show here as
        // the previous row's level, or as -100 in the first row.
        EXPECT_EQ(StoredInt(GlobalConstants::PrefsSfxVolume), c.stored) << "saved to the file at once";
        EXPECT_FLOAT_EQ(Volume(sound.uiSfxSource), static_cast<float>(c.stored) / 10);
        EXPECT_FLOAT_EQ(Volume(sound.enemySfxSource), static_cast<float>(c.stored) / 10);

        sound.SetMusicVolume(c.asked);
        EXPECT_EQ(sound.MusicVolume(), c.stored);
        EXPECT_EQ(StoredInt(GlobalConstants::PrefsMusicVolume), c.stored);
        EXPECT_FLOAT_EQ(Volume(sound.musicSource), static_cast<float>(c.stored) / 10);
    }
    // Going off and then on writes 0 and then 1, so a call that failed to save would leave the
    // wrong number in the file at one of the two checks.
    sound.SetVibrationEnabled(false);
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsVibrationEnabled), 0);
    sound.SetVibrationEnabled(true);
    EXPECT_EQ(StoredInt(GlobalConstants::PrefsVibrationEnabled), 1);
}

TEST_F(SoundManagerTest, TheSettingsAreReadBackAfterARestart)
{
    SoundManager& sound = BuildManager();
    sound.SetSfxVolume(3);
    sound.SetMusicVolume(6);
    sound.SetVibrationEnabled(false);

    // The old world goes before the new manager is built, so that the new one is the first of its
    // kind and not a second copy that gives way to the old.
    world.reset();
    engine::Prefs::SetDefaultFile(dataFolder / "prefs.json"); // only what reached the file survives
    world = std::make_unique<engine::World>();
    SoundManager& again = BuildManager();
    EXPECT_EQ(again.SfxVolume(), 3);
    EXPECT_EQ(again.MusicVolume(), 6);
    EXPECT_FALSE(again.VibrationEnabled());
    EXPECT_FLOAT_EQ(Volume(again.musicSource), 0.6f);
}

TEST_F(SoundManagerTest, PreviewsMoveTheVolumesButStoreNothing)
{
    // Nothing is stored here, so the manager starts at level 10 for both effects and music; the
    // checks after the loop rely on that.
    SoundManager& sound = BuildManager();
    const struct {
        int level;
        // A preview clamps like the stored levels do: 14 is heard at 1.0 and -2 at 0.0.
        float volume;
    } cases[] = {{4, 0.4f}, {0, 0.0f}, {14, 1.0f}, {-2, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        sound.PreviewSfxVolume(c.level);
        for (const auto* source : {&sound.playerSfxSource, &sound.obstacleSfxSource, &sound.enemySfxSource, &sound.uiSfxSource})
            EXPECT_FLOAT_EQ(Volume(*source), c.volume);
        sound.PreviewMusicVolume(c.level);
        EXPECT_FLOAT_EQ(Volume(sound.musicSource), c.volume);
    }
    EXPECT_EQ(sound.SfxVolume(), 10);
    EXPECT_EQ(sound.MusicVolume(), 10);
    // Asking the live store and not the file also catches a level that was set without being
    // saved.
    EXPECT_FALSE(engine::Prefs::Default().HasKey(GlobalConstants::PrefsSfxVolume));
    EXPECT_FALSE(engine::Prefs::Default().HasKey(GlobalConstants::PrefsMusicVolume));
}

TEST_F(SoundManagerTest, VibratesOnlyWhenSwitchedOnOnAPhoneWithAMotor)
{
    const struct {
        const char* name;
        bool mobile, motorPresent, switchedOn;
        int vibrations;
    } cases[] = {
        {"phone, switched on", true, true, true, 1},
        {"phone, switched off", true, true, false, 0},
        {"phone without a motor", true, false, true, 0},
        {"desktop", false, true, true, 0},
    };
    // One manager serves every row, so the platform and the motor have to be looked at for each
    // vibration; an answer remembered from creation would fail the later rows.
    SoundManager& sound = BuildManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPhone(c.mobile);
        motor->can = c.motorPresent;
        sound.SetVibrationEnabled(c.switchedOn);
        // Switching on vibrates by itself, so the counter is cleared after the switch is set.
        // Otherwise the first row would count 2.
        motor->calls = 0;
        EventManager::TriggerLevelCompleted();
        EXPECT_EQ(motor->calls, c.vibrations);
    }
    // Switching on vibrates at once, as a sample of what the switch does; switching off does not.
    SetPhone(true);
    motor->can = true;
    motor->calls = 0;
    sound.SetVibrationEnabled(false);
    EXPECT_EQ(motor->calls, 0);
    sound.SetVibrationEnabled(true);
    EXPECT_EQ(motor->calls, 1);
}

TEST_F(SoundManagerTest, EachEventPlaysItsClipOnItsSourceAndSomeVibrate)
{
    SoundManager& sound = BuildManager();
    engine::GameObject& pickup = world->CreateObject("Bomb");
    WeaponConfig rifle;
    ProjectileConfig bullet;
    const struct {
        const char* name;
        std::function<void()> raise;
        // Source and clip are member pointers, so the table can name them without objects; they
        // are resolved against this manager and this fixture inside the loop.
        engine::Ref<engine::AudioSource> SoundManager::*source; // nullptr: no sound at all
        engine::AudioClipPtr SoundFixture::*clip;
        int vibrations;
    } cases[] = {
        {"clones added", [] { EventManager::TriggerClonesAdded(3); }, &SoundManager::playerSfxSource, &SoundFixture::cloneAdd, 0},
        {"clones removed", [] { EventManager::TriggerClonesRemoved(1); }, &SoundManager::playerSfxSource,
         &SoundFixture::cloneRemove, 0},
        {"gun changed", [&] { EventManager::TriggerWeaponChanged(&rifle); }, &SoundManager::playerSfxSource,
         &SoundFixture::gunChange, 0},
        {"bullet changed", [&] { EventManager::TriggerProjectileOverrideRequested(&bullet); }, &SoundManager::playerSfxSource,
         &SoundFixture::bulletChange, 0},
        {"level won", [] { EventManager::TriggerLevelCompleted(); }, &SoundManager::uiSfxSource, &SoundFixture::complete, 1},
        {"level lost", [] { EventManager::TriggerLevelFailed(); }, &SoundManager::uiSfxSource, &SoundFixture::fail, 1},
        {"button", [] { EventManager::TriggerUiButtonClicked(); }, &SoundManager::uiSfxSource, &SoundFixture::click, 0},
        {"pickup used", [&] { EventManager::TriggerPowerupConsumed(pickup); }, nullptr, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No time passes between rows, so the previous row's one-shots would still be sounding.
        // Without the stops, "clones removed" would find four voices, two of them with the wrong
        // clip.
        for (const auto* s : {&sound.playerSfxSource, &sound.uiSfxSource, &sound.obstacleSfxSource, &sound.enemySfxSource})
            s->Get()->Stop();
        motor->calls = 0;
        c.raise();
        c.raise(); // one-shots overlap
        EXPECT_EQ(motor->calls, 2 * c.vibrations);
        // Looping music is not a one-shot, so it could not upset this count.
        std::size_t sounding = 0;
        for (const engine::AudioVoice& voice : world->System<engine::AudioSystem>().Voices())
            if (voice.oneShot) {
                ++sounding;
                // This check has to end the test at once: the pickup row has null member pointers,
                // and the next two checks go through them.
                ASSERT_NE(c.source, nullptr) << "no sound expected, heard " << voice.clip->name;
                EXPECT_EQ(voice.source, (sound.*c.source).Get());
                EXPECT_EQ(voice.clip, this->*c.clip);
            }
        // Each event was raised twice, so a row with a sound must hold two voices side by side;
        // one voice would mean the second play cut off the first.
        EXPECT_EQ(sounding, c.source != nullptr ? 2u : 0u);
    }
}

TEST_F(SoundManagerTest, MissingSourcesAndClipsAreSkipped)
{
    // Three different gaps are covered: the click has a clip but no source, the added clones have
    // a source but no clip, and the music has no source for either a volume change or a scene
    // load.
    SoundManager& sound = BuildManager([](SoundManager& s) {
        s.uiSfxSource.Reset();
        s.musicSource.Reset();
        s.cloneAddSfx = nullptr;
    });
    EventManager::TriggerUiButtonClicked();
    EventManager::TriggerClonesAdded(2);
    sound.SetMusicVolume(5);
    // The scene brings a fully wired copy of its own, but that copy gives way to the manager
    // already there, so still no music is heard.
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    EXPECT_TRUE(world->System<engine::AudioSystem>().Voices().empty());
}

TEST_F(SoundManagerTest, EachSceneLoopsItsMusicAndAReloadNeverRestartsIt)
{
    ASSERT_TRUE(world->Scenes().LoadScene(GlobalConstants::MainMenuScene));
    // This pointer is used through the whole test, which works because the first manager outlives
    // the scene loads. The check after the next load confirms that before the pointer is read
    // again.
    engine::AudioSource* music = SoundManager::Instance()->musicSource.Get();
    EXPECT_EQ(music->clip, menuMusic);
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->IsPlaying());

    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    Step(30);
    ASSERT_EQ(SoundManager::Instance()->musicSource.Get(), music) << "the kept manager plays on";
    EXPECT_EQ(music->clip, gameMusic);
    const double position = music->PlaybackTime();
    // The position must be well away from zero, or a restart on the coming reload could not be
    // told from playing on.
    EXPECT_GT(position, 0.4);

    // Replaying inside the gameplay scene, or building it again, goes on where the music is.
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    // No step lies between reading the position and this check, so the two must match exactly.
    EXPECT_DOUBLE_EQ(music->PlaybackTime(), position);
    Step(600); // longer than the clip: it loops
    EXPECT_TRUE(music->IsPlaying());

    // A music source stopped by someone starts again on the next load of its scene.
    music->Stop();
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    EXPECT_TRUE(music->IsPlaying());

    ASSERT_TRUE(world->Scenes().LoadScene(GlobalConstants::MainMenuScene));
    Step();
    EXPECT_EQ(music->clip, menuMusic);
    EXPECT_LT(music->PlaybackTime(), 0.1) << "a new scene's music starts from its beginning";
}

TEST_F(SoundManagerTest, ASceneWithoutItsMusicFallsSilent)
{
    // The clips are handed over when a manager is built, so this must come before the first load.
    // The manager made by that load is kept, and it is the one that later finds no music for the
    // menu.
    menuMusic = nullptr;
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    engine::AudioSource* music = SoundManager::Instance()->musicSource.Get();
    // The gameplay music has to be heard first, or silence in the menu would prove nothing.
    ASSERT_TRUE(music->IsPlaying());
    ASSERT_TRUE(world->Scenes().LoadScene(GlobalConstants::MainMenuScene));
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(SoundManagerTest, ASecondCopyDestroysItsOwnObjectAndTheKeptOneHearsEverything)
{
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    SoundManager* kept = SoundManager::Instance();
    kept->SetSfxVolume(2);
    ASSERT_TRUE(world->Scenes().LoadScene(GlobalConstants::MainMenuScene));
    Step();
    EXPECT_EQ(SoundManager::Instance(), kept);
    std::size_t managers = 0;
    // Destroyed roots may still be listed, as null or marked as being destroyed, so both are left
    // out of the count.
    for (engine::GameObject* root : world->RootObjects())
        managers += root != nullptr && !root->IsBeingDestroyed() && root->GetComponent<SoundManager>() != nullptr;
    EXPECT_EQ(managers, 1u);
    EXPECT_EQ(kept->SfxVolume(), 2);

    // A copy that had subscribed to the hub and stayed subscribed would show up below as a second
    // vibration and a second jingle.
    motor->calls = 0;
    EventManager::TriggerLevelCompleted();
    EXPECT_EQ(motor->calls, 1) << "one manager, one vibration";
    std::size_t jingles = 0;
    for (const engine::AudioVoice& voice : world->System<engine::AudioSystem>().Voices())
        jingles += voice.clip == complete ? 1 : 0;
    EXPECT_EQ(jingles, 1u);

    world->Destroy(kept->gameObject());
    Step();
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a gone manager leaves no handler behind";
    // With the manager gone, a leftover handler would now run on a destroyed object; raising an
    // event and loading a scene try both ways in.
    EventManager::TriggerUiButtonClicked();
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay")); // the scene-loaded handler went with it too
}

} // namespace
} // namespace game::sound_test
