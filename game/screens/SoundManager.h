#pragma once
// The one player of music, effects and vibration, and the keeper of the three sound settings:
// the effects and music levels (whole numbers 0 to 10) and the vibration switch, stored under
// "SfxVolume", "MusicVolume" and "VibrationEnabled".
//
// It loops the music the active scene asks for ("MainMenu" has its own, every other scene the
// gameplay music) and plays one-shots on the hub's squad, weapon, level and button events. The
// settings are read once at creation and change only through the setters, each of which stores
// and saves at once; the previews move the sources' volumes without storing anything.
//
// Long-lived: kept across scene loads while persistBetweenScenes is on; a copy brought by a later
// scene destroys its own object. Missing sources and clips are skipped. Main thread only.

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class SoundManager : public engine::Component {
public:
    static constexpr int32_t MaxLevel = 10; // the loudest level; 0 is silent

    // The live manager, or nullptr (also once its object has been destroyed).
    static SoundManager* Instance() { return _kept.Get(); }

    // ---- scene wiring, set before creation ----
    engine::Ref<engine::AudioSource> musicSource;       // the looped music
    engine::Ref<engine::AudioSource> playerSfxSource;   // clones added and removed, gun and bullet changes
    engine::Ref<engine::AudioSource> obstacleSfxSource; // follows the effects volume; nothing plays on it
    engine::Ref<engine::AudioSource> enemySfxSource;    // follows the effects volume; nothing plays on it
    engine::Ref<engine::AudioSource> uiSfxSource;       // clicks and the level jingles
    engine::AudioClipPtr mainMenuMusic;                 // music of the scene "MainMenu"
    engine::AudioClipPtr gameplayMusic;                 // music of every other scene
    engine::AudioClipPtr cloneAddSfx;                   // the squad grew
    engine::AudioClipPtr cloneRemoveSfx;                // the squad shrank
    engine::AudioClipPtr gunChangeSfx;                  // the squad's gun changed
    engine::AudioClipPtr bulletChangeSfx;               // a bullet pickup was taken
    engine::AudioClipPtr uiButtonClickSfx;              // any button
    engine::AudioClipPtr uiLevelCompleteSfx;            // level won
    engine::AudioClipPtr uiLevelFailSfx;                // level lost
    int32_t defaultSfxVolume = MaxLevel;                // effects level when none is stored
    int32_t defaultMusicVolume = MaxLevel;              // music level when none is stored
    bool defaultVibrationEnabled = true;                // vibration when no switch is stored
    bool persistBetweenScenes = true;                   // keep the object across scene loads (read at creation)

    // ---- settings ----
    // The stored levels as read, which may lie outside 0..10 in a damaged store; their volume is clamped.
    int32_t SfxVolume() const { return _sfxVolume; }
    int32_t MusicVolume() const { return _musicVolume; }
    bool VibrationEnabled() const { return _vibrationEnabled; }
    // Clamp the level to 0..10, store it, save the store and apply the volumes.
    void SetSfxVolume(int32_t level);
    void SetMusicVolume(int32_t level);
    // Stores the switch (1 or 0) and saves; switching on (or saving it on) vibrates once.
    void SetVibrationEnabled(bool enabled);
    // Sets the sources to a level's volume without storing it: while a slider is dragged.
    void PreviewSfxVolume(int32_t level);
    void PreviewMusicVolume(int32_t level);

    // A level's volume: level / 10, clamped to 0..1.
    static float ToNormalized(int32_t level);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LoadSettings();
    void ApplyVolumes();
    void ApplySfxVolume(float volume);
    void ApplyMusicVolume(float volume);
    void UpdateMusicForScene(const std::string& sceneName);
    void TryVibrate();
    static void PlayOneShot(const engine::Ref<engine::AudioSource>& source, const engine::AudioClipPtr& clip);

    void HandleClonesAdded(int32_t amount);
    void HandleClonesRemoved(int32_t amount);
    void HandleWeaponChanged(WeaponConfig* weapon);
    void HandleProjectileOverride(ProjectileConfig* projectile);
    void HandleLevelCompleted();
    void HandleLevelFailed();
    void HandleUiButtonClicked();
    void HandlePowerupConsumed(engine::GameObject& pickup);

    int32_t _sfxVolume = MaxLevel;
    int32_t _musicVolume = MaxLevel;
    bool _vibrationEnabled = true;
    int _sceneLoadedHandler = 0;  // 0 while not listening to scene loads
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<SoundManager> _kept;
};

} // namespace game
