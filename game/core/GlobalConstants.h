#pragma once
// Tag names, stored-preference keys and scene names that several subsystems must spell alike.

namespace game {

struct GlobalConstants {
    // Object tags.
    static constexpr const char* Player = "Player";                             // squad members
    static constexpr const char* Clone = "Clone";                               // clone soldiers
    static constexpr const char* Projectile = "Projectile";                     // projectiles
    static constexpr const char* WeaponPowerup = "WeaponPowerup";               // tag name, unused by the code
    static constexpr const char* BulletMultiplierGate = "BulletMultiplierGate"; // tag name, unused by the code

    // Stored preference keys.
    static constexpr const char* PrefsCurrentLevel = "CurrentLevelIndex";
    static constexpr const char* PrefsHighestLevelUnlocked = "HighestLevelUnlocked";
    static constexpr const char* PrefsUnlockedPlayerIds = "UnlockedPlayerIds";
    static constexpr const char* PrefsCoins = "Coins";
    static constexpr const char* PrefsLevelStarsPrefix = "LevelStars_"; // followed by the 0-based level index in decimal
    static constexpr const char* PrefsSfxVolume = "SfxVolume";
    static constexpr const char* PrefsMusicVolume = "MusicVolume";
    static constexpr const char* PrefsVibrationEnabled = "VibrationEnabled";

    // Scene names.
    static constexpr const char* MainMenuScene = "MainMenu";
};

} // namespace game
