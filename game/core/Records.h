#pragma once
// The authored records that drive the game: levels, stages, characters, weapons, projectiles and
// squad layouts. Plain data; fields keep their authored order and the defaults of a new record.
//
// References:
// - a template or an asset reference is an engine::AssetKey (empty = none); every reader checks
//   IsValid() before it asks for a load;
// - a reference to another record is a non-owning pointer to the one shared record owned by the
//   ContentDatabase (nullptr = none), so a change made in memory to that record is seen by all.
// Texts that may be absent are empty strings. Records compare field by field; references by address.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/Math.h"
#include "game/core/Enums.h"

namespace game {

// One kind of bullet.
struct ProjectileConfig {
    engine::AssetKey projectileReference; // the projectile template
    float speed = 20.0f;                  // world units per second
    float lifeTime = 3.0f;                // seconds before an unhit projectile goes back to its pool
    int32_t damage = 10;                  // dealt to what it hits
    engine::AssetKey muzzleVfx;           // effect at the muzzle when fired
    float muzzleVfxLifetime = 0.35f;      // seconds
    engine::AssetKey impactVfx;           // effect where it hits
    float impactVfxLifetime = 0.6f;       // seconds

    bool operator==(const ProjectileConfig&) const = default;
};

// One gun.
struct WeaponConfig {
    WeaponType weaponType = WeaponType::Pistol;   // family, given to the member animation as an integer
    float fireRate = 3.0f;                        // volleys per second
    int32_t projectilesPerShot = 1;               // projectiles in one volley
    float spreadAngle = 0.0f;                     // degrees; width of one volley's fan, 0 fires straight
    ProjectileConfig* projectileConfig = nullptr; // the bullet fired; a bullet pickup swaps it in memory
    engine::AssetKey gunModelReference;           // gun model attached to a member's hand
    engine::AssetKey animatorOverride;            // id of the animation override set for this gun's clips

    bool operator==(const WeaponConfig&) const = default;
};

// One pickup queued in a lane of pickups; same meanings as the LevelEvent fields.
struct LanePowerupEntry {
    LevelEventType eventType = LevelEventType::WeaponPowerup; // the lane refuses lane and enemy kinds
    WeaponConfig* weaponConfig = nullptr;
    engine::AssetKey weaponDisplayPrefab;
    int32_t weaponHitPoints = 3;
    ProjectileConfig* bulletProjectileConfig = nullptr;
    int32_t bulletPowerupHitPoints = 3;
    int32_t bulletMultiplier = 3;
    int32_t dynamicCloneStartPoints = 5;
    FormationOperation staticOperation = FormationOperation::Add;
    float staticOperationValue = 5.0f;
    int32_t staticStartPoints = 5;
    int32_t emptyHitPoints = 3;
    std::string addPlayerId;
    int32_t addPlayerHitPoints = 3;
    bool keepAddedPlayerOnWin = false;
    int32_t bombHitPoints = 3;
    float bombExplosionRadius = 3.0f;
    int32_t fighterJetHitPoints = 3;
    float fighterJetExplosionRadius = 3.0f;

    bool operator==(const LanePowerupEntry&) const = default;
};

// One level: the pickup templates it places and its ordered timed events.
struct LevelConfig {
    // One timed event. Each kind reads only its own fields; the others are ignored.
    struct LevelEvent {
        std::string id;                                           // designer label, quoted in enemy warnings
        float delayFromPrevious = 0.0f;                           // seconds of game time; 0 or less: no wait
        LevelEventType eventType = LevelEventType::WeaponPowerup; // what the event does
        LaneId lane = LaneId::Center;                             // lane whose slot anchors the event
        LaneSlot slot = LaneSlot::First;                          // slot within that lane
        WeaponConfig* weaponConfig = nullptr;                     // gun granted by a weapon pickup
        engine::AssetKey weaponDisplayPrefab;                     // gun model shown on the weapon pickup
        int32_t weaponHitPoints = 3;
        ProjectileConfig* bulletProjectileConfig = nullptr;       // bullet granted by a bullet pickup
        int32_t bulletPowerupHitPoints = 3;
        int32_t bulletMultiplier = 3;                             // bullets out per bullet through the gate
        int32_t emptyPowerupHitPoints = 3;
        std::string addPlayerId;                                  // PlayerData id added by the pickup
        int32_t addPlayerHitPoints = 3;
        bool keepAddedPlayerOnWin = false;
        int32_t bombHitPoints = 3;
        float bombExplosionRadius = 3.0f;                         // world units
        int32_t fighterJetHitPoints = 3;
        float fighterJetExplosionRadius = 3.0f;                   // world units
        int32_t dynamicCloneStartPoints = 5;
        FormationOperation staticCloneOperation = FormationOperation::Add;
        float staticCloneOperationValue = 5.0f;
        int32_t staticCloneStartPoints = 5;
        int32_t enemyGroupCount = 3;
        float enemyGroupRadius = 1.5f;                            // world units, ring radius
        float enemyGroupRandomness = 0.25f;                       // world units, largest shift along x and z
        std::vector<engine::AssetKey> enemyGroupPrefabs;          // used in turn
        std::vector<engine::AssetKey> enemyWavePrefabs;           // used in turn
        std::vector<LanePowerupEntry> lanePowerups;               // in spawn order
        int32_t enemyCount = 5;                                   // enemies of a wave
        float spawnInterval = 1.0f;                               // seconds of game time between wave enemies
        float waveRadius = 1.0f;                                  // world units, only with useLaneSlotForWave
        float waveRandomness = 0.25f;                             // world units, only with useLaneSlotForWave
        bool useLaneSlotForWave = false;                          // spawn around the slot, not the spawner's points

        bool operator==(const LevelEvent&) const = default;
    };

    engine::AssetKey weaponPowerupPrefab;
    engine::AssetKey clonePowerupPrefab;
    engine::AssetKey clonePowerupStaticPrefab;
    engine::AssetKey bulletPowerupPrefab;
    engine::AssetKey bulletMultiplierGatePrefab;
    engine::AssetKey addPlayerPowerupPrefab;
    engine::AssetKey bombPowerupPrefab;
    engine::AssetKey fighterJetPowerupPrefab;
    engine::AssetKey emptyPowerupPrefab;
    std::vector<LevelEvent> events; // run in list order

    bool operator==(const LevelConfig&) const = default;
};

// One playable character.
struct PlayerData {
    std::string id;          // unique; used in stored lists, the squad selection and addPlayerId
    std::string displayName; // not read by the code
    engine::AssetKey icon;   // picture on the character's card
    engine::AssetKey prefab; // the squad member template
    int32_t unlockLevel = 1; // 1-based level number whose win (or a later one) unlocks the character
    int32_t currencyCost = 0; // coins to buy while locked; 0 = cannot be bought

    bool operator==(const PlayerData&) const = default;
};

// The character catalogue, one per game.
struct PlayerConfigs {
    std::vector<PlayerData> characters;

    bool operator==(const PlayerConfigs&) const = default;
};

// Member offsets for one squad size.
struct SquadLayout {
    int32_t characterCount = 1;                    // the squad size it was made for
    std::vector<engine::Vector3> characterOffsets; // one per member, from the squad root, in member order

    bool operator==(const SquadLayout&) const = default;
};

// Layouts keyed by squad size.
struct SquadLayoutConfig {
    std::vector<SquadLayout> layouts;

    // The layout for `count` members, or nullptr. An exact characterCount match wins at once; else the
    // largest size not above `count`, later entries winning ties; else the first entry even when larger.
    // An entry without offsets is empty and passed over, also when choosing the starting layout.
    // The pointer stays valid until `layouts` changes.
    const SquadLayout* GetLayout(int32_t count) const;

    bool operator==(const SquadLayoutConfig&) const = default;
};

// One stage of consecutive levels.
struct StageConfig {
    std::string stageName = "Stage 1"; // shown on the result panels and the main menu
    int32_t startLevelIndex = 0;       // 0-based index of the first level
    int32_t levelCount = 10;
    engine::AssetKey environmentPrefab; // scenery template

    // Index of the last level, inclusive: startLevelIndex + max(levelCount, 0) - 1, so a stage
    // without levels ends before it starts. Saturates at the int32 range.
    int32_t EndLevelIndex() const;

    bool operator==(const StageConfig&) const = default;
};

} // namespace game
