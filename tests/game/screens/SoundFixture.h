#pragma once
// A World with fake clips in the clip library, a vibration motor that counts (on a phone, unless a
// test says otherwise) and a sound manager built as the scenes build it: five sources as children,
// every clip wired. Scenes "MainMenu" and "Gameplay" each bring their own copy of the manager, as
// the real scenes do.

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Vibration.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Prefs.h"
#include "game/core/GlobalConstants.h"
#include "game/screens/SoundManager.h"
#include "support/WorldFixture.h"

namespace game::sound_test {

struct CountingVibration final : engine::VibrationBackend {
    bool can = true;
    int calls = 0;
    bool CanVibrate() const override { return can; }
    void Vibrate() override { ++calls; }
};

class SoundFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::AudioClipLibrary::Clear();
        menuMusic = engine::AudioClipLibrary::Register("menu", 8.0f);
        gameMusic = engine::AudioClipLibrary::Register("game", 6.0f);
        cloneAdd = engine::AudioClipLibrary::Register("clone_add", 0.3f);
        cloneRemove = engine::AudioClipLibrary::Register("clone_remove", 0.3f);
        gunChange = engine::AudioClipLibrary::Register("gun", 0.3f);
        bulletChange = engine::AudioClipLibrary::Register("bullet", 0.3f);
        click = engine::AudioClipLibrary::Register("click", 0.1f);
        complete = engine::AudioClipLibrary::Register("complete", 1.5f);
        fail = engine::AudioClipLibrary::Register("fail", 1.5f);
        motor = std::make_shared<CountingVibration>();
        engine::SetVibrationBackend(motor);
        SetPhone(true);
        world->Scenes().Register(GlobalConstants::MainMenuScene, [this](engine::World&) { BuildManager(); });
        world->Scenes().Register("Gameplay", [this](engine::World&) { BuildManager(); });
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        engine::SetVibrationBackend(nullptr);
        engine::DeviceInfo::ResetCurrent();
        engine::AudioClipLibrary::Clear();
    }

    static void SetPhone(bool mobile)
    {
        engine::DeviceInfo info = engine::DeviceInfo::Current();
        info.isMobilePlatform = mobile;
        engine::DeviceInfo::SetCurrent(info);
    }

    // A manager as a root object of the current scene; `configure` runs before its creation.
    SoundManager& BuildManager(const std::function<void(SoundManager&)>& configure = {})
    {
        SoundManager* built = nullptr;
        world->CreateObject("SoundManager", nullptr, [&](engine::GameObject& o) {
            auto& sound = o.AddComponent<SoundManager>();
            auto source = [&](const char* name) {
                return engine::Ref<engine::AudioSource>(
                    &world->CreateObject(name, &o.transform()).AddComponent<engine::AudioSource>());
            };
            sound.musicSource = source("Music");
            sound.playerSfxSource = source("PlayerSfx");
            sound.obstacleSfxSource = source("ObstacleSfx");
            sound.enemySfxSource = source("EnemySfx");
            sound.uiSfxSource = source("UiSfx");
            sound.mainMenuMusic = menuMusic;
            sound.gameplayMusic = gameMusic;
            sound.cloneAddSfx = cloneAdd;
            sound.cloneRemoveSfx = cloneRemove;
            sound.gunChangeSfx = gunChange;
            sound.bulletChangeSfx = bulletChange;
            sound.uiButtonClickSfx = click;
            sound.uiLevelCompleteSfx = complete;
            sound.uiLevelFailSfx = fail;
            if (configure) configure(sound);
            built = &sound;
        });
        return *built;
    }

    // The stored value of `key` as a fresh process would read it from the file.
    int StoredInt(const char* key, int missing = -100) const
    {
        engine::Prefs reread(dataFolder / "prefs.json");
        return reread.GetInt(key, missing);
    }

    static float Volume(const engine::Ref<engine::AudioSource>& source) { return source.Get()->Volume(); }

public: // the clips are named by member pointers in the tests' tables
    engine::AudioClipPtr menuMusic, gameMusic, cloneAdd, cloneRemove, gunChange, bulletChange, click, complete, fail;
    std::shared_ptr<CountingVibration> motor;
};

} // namespace game::sound_test
