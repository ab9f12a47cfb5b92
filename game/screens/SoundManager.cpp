/*
 * Turns game events into sounds and vibration, and the stored levels into source volumes. Awake
 * claims the single kept instance, loads the settings and starts the music; OnEnable then listens
 * for scene loads and game events until OnDisable. Setters update a field, write it to Prefs and
 * reapply both volumes from the fields, while previews touch only the sources, so the next
 * ApplyVolumes overrides them. The event handlers end in PlayOneShot, TryVibrate or both, which do
 * their own checks for missing sources, clips and device support.
 */
#include "game/screens/SoundManager.h"

#include <algorithm>

#include "engine/audio/Vibration.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"

namespace game {

namespace {

// Levels passed to setters and previews go through here, so 14 becomes 10 and -3 becomes 0.
constexpr int32_t ClampLevel(int32_t level) { return std::clamp(level, int32_t{0}, SoundManager::MaxLevel); }

void SetVolume(const engine::Ref<engine::AudioSource>& source, float volume)
{
    if (engine::AudioSource* s = source.Get()) s->SetVolume(volume);
}

} // namespace

float SoundManager::ToNormalized(int32_t level)
{
    // Both operands are cast first, since integer division would turn level 7 into 0 instead of
    // 0.7. The clamp matters for levels loaded unclamped: a stored 15 gives 1.5, then 1.
    return std::clamp(static_cast<float>(level) / static_cast<float>(MaxLevel), 0.0f, 1.0f);
}

// ---- lifecycle ----

void SoundManager::Awake()
{
    // A copy that fails the claim stops here, before it can load settings or start a second music
    // track.
    if (!_kept.Claim(*this)) return;
    if (persistBetweenScenes) world().KeepOnLoad(gameObject());
    LoadSettings();
    ApplyVolumes();
    // Handles the scene that is already active; later loads arrive through the handler added in
    // OnEnable.
    UpdateMusicForScene(world().Scenes().ActiveSceneName());
}

void SoundManager::OnDestroy() { _kept.Release(*this); }

void SoundManager::OnEnable()
{
    // The handler captures `this`, so its id is kept for OnDisable to remove it.
    _sceneLoadedHandler =
        world().Scenes().AddLoadedHandler([this](const std::string& sceneName) { UpdateMusicForScene(sceneName); });
    _subscriptions.Add<&SoundManager::HandleClonesAdded>(EventManager::OnClonesAdded, this);
    _subscriptions.Add<&SoundManager::HandleClonesRemoved>(EventManager::OnClonesRemoved, this);
    _subscriptions.Add<&SoundManager::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    _subscriptions.Add<&SoundManager::HandleProjectileOverride>(EventManager::OnProjectileOverrideRequested, this);
    _subscriptions.Add<&SoundManager::HandleLevelCompleted>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&SoundManager::HandleLevelFailed>(EventManager::OnLevelFailed, this);
    _subscriptions.Add<&SoundManager::HandleUiButtonClicked>(EventManager::OnUiButtonClicked, this);
    _subscriptions.Add<&SoundManager::HandlePowerupConsumed>(EventManager::OnPowerupConsumed, this);
}

void SoundManager::OnDisable()
{
    world().Scenes().RemoveLoadedHandler(_sceneLoadedHandler);
    _sceneLoadedHandler = 0;
    _subscriptions.Clear();
}

// ---- settings ----

void SoundManager::LoadSettings()
{
    const engine::Prefs& prefs = engine::Prefs::Default();
    // Read as stored: a level outside 0..10 only has its volume clamped, and the next save clamps it.
    _sfxVolume = prefs.GetInt(GlobalConstants::PrefsSfxVolume, defaultSfxVolume);
    _musicVolume = prefs.GetInt(GlobalConstants::PrefsMusicVolume, defaultMusicVolume);
    // Only a stored 1 means on; 0 or a stray value such as 2 reads as off.
    _vibrationEnabled = prefs.GetInt(GlobalConstants::PrefsVibrationEnabled, defaultVibrationEnabled ? 1 : 0) == 1;
}

void SoundManager::SetSfxVolume(int32_t level)
{
    _sfxVolume = ClampLevel(level);
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsSfxVolume, _sfxVolume);
    prefs.Save();
    // Reapplies the music level too, which replaces a running music preview with the stored level.
    ApplyVolumes();
}

void SoundManager::SetMusicVolume(int32_t level)
{
    _musicVolume = ClampLevel(level);
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsMusicVolume, _musicVolume);
    prefs.Save();
    ApplyVolumes();
}

void SoundManager::SetVibrationEnabled(bool enabled)
{
    // Must be set before TryVibrate below, which returns early while the field is false.
    _vibrationEnabled = enabled;
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetInt(GlobalConstants::PrefsVibrationEnabled, enabled ? 1 : 0);
    prefs.Save();
    // The buzz tells the player what the switch now does.
    if (enabled) TryVibrate();
}

// Leaves _sfxVolume alone: level 4 sets the sources to 0.4, but SfxVolume() still returns the
// stored level.
void SoundManager::PreviewSfxVolume(int32_t level) { ApplySfxVolume(ToNormalized(ClampLevel(level))); }

void SoundManager::PreviewMusicVolume(int32_t level) { ApplyMusicVolume(ToNormalized(ClampLevel(level))); }

void SoundManager::ApplyVolumes()
{
    ApplySfxVolume(ToNormalized(_sfxVolume));
    ApplyMusicVolume(ToNormalized(_musicVolume));
}

void SoundManager::ApplySfxVolume(float volume)
{
    // One effects level drives all four sources; a new effects source must be added here to follow
    // the slider.
    SetVolume(playerSfxSource, volume);
    SetVolume(obstacleSfxSource, volume);
    SetVolume(enemySfxSource, volume);
    SetVolume(uiSfxSource, volume);
}

void SoundManager::ApplyMusicVolume(float volume) { SetVolume(musicSource, volume); }

// ---- music ----

void SoundManager::UpdateMusicForScene(const std::string& sceneName)
{
    engine::AudioSource* source = musicSource.Get();
    if (source == nullptr) return;
    const engine::AudioClipPtr& wanted = sceneName == GlobalConstants::MainMenuScene ? mainMenuMusic : gameplayMusic;
    // Compares the clips themselves, so two gameplay scenes count as the same music. On a change
    // the old clip is stopped before the swap, and a missing wanted clip leaves the source silent
    // with no clip.
    if (source->clip != wanted) {
        source->Stop();
        source->clip = wanted;
        if (wanted) {
            source->loop = true;
            source->Play();
        }
        return;
    }
    // The same music goes on where it is: a replayed level or a reloaded scene never restarts it.
    if (wanted && !source->IsPlaying()) source->Play();
}

// ---- effects and vibration ----

void SoundManager::PlayOneShot(const engine::Ref<engine::AudioSource>& source, const engine::AudioClipPtr& clip)
{
    if (engine::AudioSource* s = source.Get(); s != nullptr && clip) s->PlayOneShot(clip);
}

void SoundManager::TryVibrate()
{
    // The player's switch is checked first, so the platform and device are not queried while
    // vibration is off.
    if (!_vibrationEnabled) return;
    // Asked at every pickup used: the one flag, not a copy of every device fact.
    if (!engine::DeviceInfo::CurrentIsMobilePlatform() || !engine::DeviceCanVibrate()) return;
    engine::Vibrate();
}

void SoundManager::HandleClonesAdded(int32_t amount)
{
    // Zero or negative amounts make no sound.
    if (amount > 0) PlayOneShot(playerSfxSource, cloneAddSfx);
}

void SoundManager::HandleClonesRemoved(int32_t amount)
{
    if (amount > 0) PlayOneShot(playerSfxSource, cloneRemoveSfx);
}

void SoundManager::HandleWeaponChanged(WeaponConfig* /*weapon*/) { PlayOneShot(playerSfxSource, gunChangeSfx); }

// The projectile is ignored: whichever one is requested, the same clip plays.
void SoundManager::HandleProjectileOverride(ProjectileConfig* /*projectile*/)
{
    PlayOneShot(playerSfxSource, bulletChangeSfx);
}

void SoundManager::HandleLevelCompleted()
{
    PlayOneShot(uiSfxSource, uiLevelCompleteSfx);
    TryVibrate();
}

void SoundManager::HandleLevelFailed()
{
    PlayOneShot(uiSfxSource, uiLevelFailSfx);
    TryVibrate();
}

void SoundManager::HandleUiButtonClicked() { PlayOneShot(uiSfxSource, uiButtonClickSfx); }

// A consumed pickup only vibrates here; its sound, if it has one, comes from the other handlers.
void SoundManager::HandlePowerupConsumed(engine::GameObject& /*pickup*/) { TryVibrate(); }

} // namespace game
