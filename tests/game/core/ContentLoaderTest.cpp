/*
 * Runs ContentLoader::Load on real folders on disk. A test starts from a small valid folder,
 * overwrites or removes the files it cares about, loads the folder, and inspects the returned
 * database and error list together. Loading carries on past a bad record or field, so the tests
 * check what was kept as well as what was reported. The wording of errors is part of what is
 * tested: folder and file first, then the path of the field, then the reason.
 */
#include "game/core/ContentLoader.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

namespace fs = std::filesystem;

// Feeds the failure messages. Each error starts on its own line, and an empty list gives a
// placeholder, so a test that expected an error and got none still prints something readable.
std::string Joined(const std::vector<std::string>& errors)
{
    std::string out;
    for (const std::string& e : errors) out += "\n  " + e;
    return out.empty() ? "\n  (no errors)" : out;
}

// A small valid content folder in a fresh temporary directory; a test overwrites or removes files.
class ContentFolder {
public:
    ContentFolder()
    {
        // Shared by all folders of the process, so two of them alive in one test, or one per loop
        // turn, get different names. The process id in the name below keeps test processes running
        // side by side apart.
        static std::atomic<int> counter{0};
        _dir = fs::temp_directory_path() /
               ("squadlanes_content_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // A run that ended without its destructors can leave a folder behind, and process ids get
        // reused; clearing the path first keeps old files out of the new test.
        fs::remove_all(_dir);
        // The subfolder must exist before the files are written, because an ofstream creates a
        // file but not the folder above it.
        fs::create_directories(_dir / "levels");
        for (const auto& [file, text] : Base()) Write(file, text);
    }
    ~ContentFolder()
    {
        // With an error code, remove_all reports a failed clean-up instead of throwing. An
        // exception leaving this destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    // The object owns its directory. A copy would share the path, and whichever of the two was
    // destroyed first would delete the files under the other.
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    // The files depend on each other: both weapons name "bullet". A test that replaces
    // projectiles.json without that id also gets unknown-id errors from weapons.json, which
    // matters wherever the number of errors is checked.
    static std::map<std::string, std::string> Base()
    {
        return {
            {"projectiles.json", R"([{"id": "bullet"}, {"id": "heavy", "damage": 25}])"},
            {"weapons.json", R"([{"id": "pistol", "projectileConfig": "bullet"},
                                 {"id": "rifle", "weaponType": "Rifle", "projectileConfig": "bullet"}])"},
            {"characters.json", R"({"characters": [{"id": "soldier"}, {"id": "sniper", "unlockLevel": 5}]})"},
            {"squad_layouts.json", R"([{"id": "default", "layouts": [{"characterOffsets": [[0, 0, 0]]}]}])"},
            {"stages.json", R"([{"id": "stage_1", "levelCount": 1}])"},
            {"levels/level_001.json", R"({"events": [{"eventType": "EnemyGroup"}]})"},
        };
    }

    // Binary mode writes the bytes exactly as given, which the cases with a zero byte or broken
    // UTF-8 rely on, and truncation drops the base text. The method is const because it changes
    // the disk and not the object, so tests can hold a const folder and still edit it.
    void Write(const std::string& file, const std::string& text) const
    {
        std::ofstream out(_dir / file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // remove_all takes a single file as well as a folder with contents, so the same call serves
    // for "stages.json" and for the whole "levels" folder.
    void Remove(const std::string& file) const { fs::remove_all(_dir / file); }
    ContentLoadResult Load() const { return ContentLoader::Load(_dir); }
    const fs::path& Dir() const { return _dir; }

private:
    fs::path _dir;
};

// The other tests that use ContentFolder build on these base files, so when this one fails, look
// here before reading their failures.
TEST(ContentLoaderTest, TheBaseFolderLoadsClean)
{
    const ContentFolder folder;
    const ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    EXPECT_EQ(result.database.Projectiles().Count(), 2);
    EXPECT_EQ(result.database.Weapons().Count(), 2);
    EXPECT_EQ(result.database.Characters().characters.size(), 2u);
    EXPECT_EQ(result.database.Levels().IdAt(0), "level_001");
}

// Loaded records are compared with default-constructed ones instead of with written-out numbers.
// Changing a default in a struct therefore needs no edit here, while a loader that fills in a
// value of its own is caught.
TEST(ContentLoaderTest, MissingFieldsTakeTheRecordDefaults)
{
    const ContentFolder folder;
    folder.Write("projectiles.json", R"([{"id": "bullet"}])");
    folder.Write("weapons.json", R"([{"id": "pistol"}])");
    folder.Write("characters.json", R"({"characters": [{"id": "soldier"}]})");
    folder.Write("squad_layouts.json", R"([{"id": "default", "layouts": [{}]}])");
    folder.Write("stages.json", R"([{"id": "stage_1"}])");
    folder.Write("levels/level_001.json", R"({"events": [{}, {"eventType": "PowerupLane", "lanePowerups": [{}]}]})");
    const ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    const ContentDatabase& db = result.database;

    EXPECT_EQ(*db.Projectiles().Find("bullet"), ProjectileConfig{});
    EXPECT_EQ(*db.Weapons().Find("pistol"), WeaponConfig{});
    PlayerData soldier;
    // A character carries its id inside the record, so the expected value needs it too.
    // Projectiles, weapons and stages compare equal to plain defaults although they were loaded
    // with ids, because their ids are held by the table.
    soldier.id = "soldier";
    EXPECT_EQ(*db.FindCharacter("soldier"), soldier);
    EXPECT_EQ(*db.SquadLayouts().Find("default"), SquadLayoutConfig{.layouts = {SquadLayout{}}});
    EXPECT_EQ(*db.Stages().Find("stage_1"), StageConfig{});

    const LevelConfig& level = *db.Levels().At(0);
    ASSERT_EQ(level.events.size(), 2u);
    EXPECT_EQ(level.events[0], LevelConfig::LevelEvent{});
    // The second event exists to reach the nested level: the empty object in "lanePowerups" must
    // turn into one default entry, not be dropped.
    LevelConfig::LevelEvent lane;
    lane.eventType = LevelEventType::PowerupLane;
    lane.lanePowerups = {LanePowerupEntry{}};
    EXPECT_EQ(level.events[1], lane);
    EXPECT_FALSE(level.weaponPowerupPrefab.IsValid());

    // Even "events" may be left out. The file still counts as a level and takes up a position,
    // with an empty event list.
    const ContentFolder emptyLevel;
    emptyLevel.Write("levels/level_001.json", "{}");
    const ContentLoadResult bare = emptyLevel.Load();
    ASSERT_TRUE(bare.ok()) << Joined(bare.errors);
    ASSERT_EQ(bare.database.Levels().Count(), 1);
    EXPECT_EQ(*bare.database.Levels().At(0), LevelConfig{});
}

// Guards against a field being read under another's name. The positive integers of the event and
// its lane entry run from 11 to 29 without a repeat, so a mix-up between two of them changes a
// checked value. Give a new field a value of its own for the same reason.
TEST(ContentLoaderTest, EveryFieldIsReadUnderItsName)
{
    const ContentFolder folder;
    folder.Write("projectiles.json", R"([{"id": "bullet", "projectileReference": "projectile/bullet", "speed": 12.5,
        "lifeTime": 2, "damage": 7, "muzzleVfx": "vfx/m", "muzzleVfxLifetime": 0.1,
        "impactVfx": "vfx/i", "impactVfxLifetime": 0.2}])");
    folder.Write("weapons.json", R"([{"id": "shotgun", "weaponType": "Shotgun", "fireRate": 1.5,
        "projectilesPerShot": 5, "spreadAngle": 30, "projectileConfig": "bullet",
        "gunModelReference": "gun/shotgun", "animatorOverride": "animator/shotgun"}])");
    folder.Write("characters.json", R"({"characters": [{"id": "dex", "displayName": "Dex", "icon": "icon/dex",
        "prefab": "character/dex", "unlockLevel": 999, "currencyCost": 500}]})");
    folder.Write("squad_layouts.json",
                 R"([{"id": "two", "layouts": [{"characterCount": 2, "characterOffsets": [[-0.4, 0, 0], [0.4, 1, -0.8]]}]}])");
    folder.Write("stages.json", R"([{"id": "s2", "stageName": "Stage 2", "startLevelIndex": 10, "levelCount": 10,
        "environmentPrefab": "environment/stage_2"}])");
    // The level refers to "shotgun", "bullet" and "dex", which the files written above define.
    // Renaming one of them there without changing it here makes the load fail on an unknown id.
    // Note that a lane entry spells some fields differently from the event around it:
    // "staticOperation" against "staticCloneOperation", "emptyHitPoints" against
    // "emptyPowerupHitPoints".
    folder.Write("levels/level_001.json", R"({
        "weaponPowerupPrefab": "p/1", "clonePowerupPrefab": "p/2", "clonePowerupStaticPrefab": "p/3",
        "bulletPowerupPrefab": "p/4", "bulletMultiplierGatePrefab": "p/5", "addPlayerPowerupPrefab": "p/6",
        "bombPowerupPrefab": "p/7", "fighterJetPowerupPrefab": "p/8", "emptyPowerupPrefab": "p/9",
        "events": [{"id": "e", "delayFromPrevious": 1.5, "eventType": "EnemyWave", "lane": "Right", "slot": "Fifteenth",
            "weaponConfig": "shotgun", "weaponDisplayPrefab": "gun/shotgun", "weaponHitPoints": 11,
            "bulletProjectileConfig": "bullet", "bulletPowerupHitPoints": 12, "bulletMultiplier": 13,
            "emptyPowerupHitPoints": 14, "addPlayerId": "dex", "addPlayerHitPoints": 15, "keepAddedPlayerOnWin": true,
            "bombHitPoints": 16, "bombExplosionRadius": 3.5, "fighterJetHitPoints": 17, "fighterJetExplosionRadius": 4.5,
            "dynamicCloneStartPoints": -2, "staticCloneOperation": "Divide", "staticCloneOperationValue": 2.5,
            "staticCloneStartPoints": 18, "enemyGroupCount": 19, "enemyGroupRadius": 2.5, "enemyGroupRandomness": 0.5,
            "enemyGroupPrefabs": ["enemy/zombie", "enemy/brute"], "enemyWavePrefabs": ["enemy/runner"],
            "lanePowerups": [{"eventType": "ClonePowerupStatic", "weaponConfig": "shotgun", "weaponDisplayPrefab": "gun/x",
                "weaponHitPoints": 21, "bulletProjectileConfig": "bullet", "bulletPowerupHitPoints": 22,
                "bulletMultiplier": 23, "dynamicCloneStartPoints": 24, "staticOperation": "Multiply",
                "staticOperationValue": 2, "staticStartPoints": 25, "emptyHitPoints": 26, "addPlayerId": "dex",
                "addPlayerHitPoints": 27, "keepAddedPlayerOnWin": true, "bombHitPoints": 28, "bombExplosionRadius": 5,
                "fighterJetHitPoints": 29, "fighterJetExplosionRadius": 6}],
            "enemyCount": 20, "spawnInterval": 0.5, "waveRadius": 2, "waveRandomness": 0.75, "useLaneSlotForWave": true}]})");
    const ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    const ContentDatabase& db = result.database;
    const ProjectileConfig* bullet = db.Projectiles().Find("bullet");
    const WeaponConfig* shotgun = db.Weapons().Find("shotgun");

    // The expected records in this test are filled by position, so they follow the order in which
    // the struct declares its fields. Adding or reordering a field there means changing these
    // lists, and two neighbours of the same type can be swapped without a compile error.
    const ProjectileConfig expectedBullet{engine::AssetKey("projectile/bullet"), 12.5f, 2.0f, 7,
                                          engine::AssetKey("vfx/m"), 0.1f, engine::AssetKey("vfx/i"), 0.2f};
    EXPECT_EQ(*bullet, expectedBullet);
    // The database is const here while the record stores a pointer to a mutable projectile. The
    // cast just makes the types agree for comparing addresses; nothing is written through it.
    EXPECT_EQ(*shotgun, (WeaponConfig{WeaponType::Shotgun, 1.5f, 5, 30.0f, const_cast<ProjectileConfig*>(bullet),
                                      engine::AssetKey("gun/shotgun"), engine::AssetKey("animator/shotgun")}));
    EXPECT_EQ(*db.FindCharacter("dex"), (PlayerData{"dex", "Dex", engine::AssetKey("icon/dex"),
                                                    engine::AssetKey("character/dex"), 999, 500}));
    const SquadLayout& two = db.SquadLayouts().Find("two")->layouts.at(0);
    EXPECT_EQ(two.characterCount, 2);
    // The second offset has three different values, so swapped axes would show up.
    EXPECT_EQ(two.characterOffsets, (std::vector<engine::Vector3>{{-0.4f, 0, 0}, {0.4f, 1, -0.8f}}));
    EXPECT_EQ(*db.Stages().At(0), (StageConfig{"Stage 2", 10, 10, engine::AssetKey("environment/stage_2")}));

    const LevelConfig& level = *db.Levels().At(0);
    EXPECT_EQ(level.weaponPowerupPrefab.key, "p/1");
    EXPECT_EQ(level.fighterJetPowerupPrefab.key, "p/8");
    EXPECT_EQ(level.emptyPowerupPrefab.key, "p/9");
    ASSERT_EQ(level.events.size(), 1u);
    const LevelConfig::LevelEvent& e = level.events[0];
    EXPECT_EQ(e.id, "e");
    // Exact comparison works for the event's real numbers because they are whole or end in halves
    // and quarters, which binary floating point holds without rounding. A value such as 0.1 would
    // need the matching float literal on this side.
    EXPECT_EQ(e.delayFromPrevious, 1.5f);
    EXPECT_EQ(e.eventType, LevelEventType::EnemyWave);
    EXPECT_EQ(e.lane, LaneId::Right);
    EXPECT_EQ(e.slot, LaneSlot::Fifteenth);
    EXPECT_EQ(e.weaponConfig, shotgun);
    EXPECT_EQ(e.weaponDisplayPrefab.key, "gun/shotgun");
    EXPECT_EQ(e.weaponHitPoints, 11);
    EXPECT_EQ(e.bulletProjectileConfig, bullet);
    EXPECT_EQ(e.bulletPowerupHitPoints, 12);
    EXPECT_EQ(e.bulletMultiplier, 13);
    EXPECT_EQ(e.emptyPowerupHitPoints, 14);
    EXPECT_EQ(e.addPlayerId, "dex");
    EXPECT_EQ(e.addPlayerHitPoints, 15);
    EXPECT_TRUE(e.keepAddedPlayerOnWin);
    EXPECT_EQ(e.bombHitPoints, 16);
    EXPECT_EQ(e.bombExplosionRadius, 3.5f);
    EXPECT_EQ(e.fighterJetHitPoints, 17);
    EXPECT_EQ(e.fighterJetExplosionRadius, 4.5f);
    EXPECT_EQ(e.dynamicCloneStartPoints, -2);
    EXPECT_EQ(e.staticCloneOperation, FormationOperation::Divide);
    EXPECT_EQ(e.staticCloneOperationValue, 2.5f);
    EXPECT_EQ(e.staticCloneStartPoints, 18);
    EXPECT_EQ(e.enemyGroupCount, 19);
    EXPECT_EQ(e.enemyGroupRadius, 2.5f);
    EXPECT_EQ(e.enemyGroupRandomness, 0.5f);
    EXPECT_EQ(e.enemyGroupPrefabs, (std::vector{engine::AssetKey("enemy/zombie"), engine::AssetKey("enemy/brute")}));
    EXPECT_EQ(e.enemyWavePrefabs, std::vector{engine::AssetKey("enemy/runner")});
    EXPECT_EQ(e.enemyCount, 20);
    EXPECT_EQ(e.spawnInterval, 0.5f);
    EXPECT_EQ(e.waveRadius, 2.0f);
    EXPECT_EQ(e.waveRandomness, 0.75f);
    EXPECT_TRUE(e.useLaneSlotForWave);

    ASSERT_EQ(e.lanePowerups.size(), 1u);
    // The references inside a lane entry must resolve to the same shotgun and bullet records that
    // the event itself points at, since equality of the entry includes its pointers.
    const LanePowerupEntry expectedEntry{LevelEventType::ClonePowerupStatic, const_cast<WeaponConfig*>(shotgun),
                                         engine::AssetKey("gun/x"), 21, const_cast<ProjectileConfig*>(bullet), 22, 23,
                                         24, FormationOperation::Multiply, 2.0f, 25, 26, "dex", 27, true, 28, 5.0f,
                                         29, 6.0f};
    EXPECT_EQ(e.lanePowerups[0], expectedEntry);
}

// Compares addresses, not contents: a loader that gave each holder its own copy of the rifle would
// pass a comparison by value and fail here.
TEST(ContentLoaderTest, ReferencesResolveToTheOneSharedRecord)
{
    const ContentFolder folder;
    folder.Write("levels/level_001.json", R"({"events": [
        {"eventType": "WeaponPowerup", "weaponConfig": "rifle"},
        {"eventType": "PowerupLane", "lanePowerups": [{"weaponConfig": "rifle"}, {"bulletProjectileConfig": "heavy"}]}]})");
    // Not const, unlike in the other tests, because the rifle is changed through the database
    // further down.
    ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    ContentDatabase& db = result.database;
    WeaponConfig* rifle = db.Weapons().Find("rifle");
    ProjectileConfig* heavy = db.Projectiles().Find("heavy");

    EXPECT_EQ(db.Weapons().Find("pistol")->projectileConfig, db.Projectiles().Find("bullet"));
    EXPECT_EQ(rifle->projectileConfig, db.Projectiles().Find("bullet"));
    const LevelConfig& level = *db.Levels().At(0);
    EXPECT_EQ(level.events[0].weaponConfig, rifle);
    EXPECT_EQ(level.events[1].lanePowerups[0].weaponConfig, rifle);
    EXPECT_EQ(level.events[1].lanePowerups[1].bulletProjectileConfig, heavy);

    // A bullet pickup swaps the projectile of the shared gun; every holder of the gun sees it.
    rifle->projectileConfig = heavy;
    EXPECT_EQ(level.events[0].weaponConfig->projectileConfig, heavy);
    // The swap replaced the rifle's pointer and left the bullet record alone, so the pistol, which
    // names the same projectile, keeps firing it.
    EXPECT_EQ(db.Weapons().Find("pistol")->projectileConfig, db.Projectiles().Find("bullet"));
}

// References are optional, so ok() does not promise that they are set. A weapon's projectileConfig
// and an event's weaponConfig can both be null after a load without errors, and code that follows
// them has to allow for that.
TEST(ContentLoaderTest, EmptyReferenceMeansNone)
{
    const ContentFolder folder;
    folder.Write("weapons.json", R"([{"id": "pistol", "projectileConfig": ""}])");
    folder.Write("levels/level_001.json", R"({"events": [{"weaponConfig": "", "addPlayerId": ""}]})");
    const ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    EXPECT_EQ(result.database.Weapons().Find("pistol")->projectileConfig, nullptr);
    EXPECT_EQ(result.database.Levels().At(0)->events[0].weaponConfig, nullptr);
}

// Values a level cannot be played or finished with are refused, at both ends of each range;
// the ends themselves are playable.
TEST(ContentLoaderTest, NumbersOutsideWhatTheGamePlaysAreRefusedWithFileAndField)
{
    struct Case {
        const char* file;
        const char* text;
        const char* says; // after "<dir>/"; empty: loads clean
    };
    // Real fields are echoed in short general form, so 1000000 comes back as 1e+06, while integer
    // fields show all their digits. The 1e-40 case stops its expected text after the field,
    // because the value lies below the smallest normal float and its printed form is left open.
    // Limits such as 2147483647 and 3.4e38 still fit their C++ types, so it is the game's own
    // range that refuses them.
    const Case cases[] = {
        {"projectiles.json", R"([{"id": "bullet", "speed": 0}])", "projectiles.json: [0].speed: 0 is outside the range the game plays, 0.5 to 100"},
        {"projectiles.json", R"([{"id": "bullet", "speed": -1e30}])", "projectiles.json: [0].speed: -1e+30 is outside"},
        {"projectiles.json", R"([{"id": "bullet", "speed": 1e-40}])", "projectiles.json: [0].speed: "},
        {"projectiles.json", R"([{"id": "bullet", "speed": 0.5, "lifeTime": 30, "damage": 1}])", ""},
        {"projectiles.json", R"([{"id": "bullet", "lifeTime": 0}])", "projectiles.json: [0].lifeTime: 0 is outside"},
        {"projectiles.json", R"([{"id": "bullet", "damage": 0}])", "projectiles.json: [0].damage: 0 is outside"},
        {"weapons.json", R"([{"id": "pistol", "fireRate": 0}])", "weapons.json: [0].fireRate: 0 is outside"},
        {"weapons.json", R"([{"id": "pistol", "projectilesPerShot": 0}])", "weapons.json: [0].projectilesPerShot: 0 is outside"},
        {"weapons.json", R"([{"id": "pistol", "spreadAngle": 400}])", "weapons.json: [0].spreadAngle: 400 is outside"},
        {"characters.json", R"({"characters": [{"id": "a", "unlockLevel": -1}]})", "characters.json: characters[0].unlockLevel: -1 is outside"},
        {"characters.json", R"({"characters": [{"id": "a", "currencyCost": -5}]})", "characters.json: characters[0].currencyCost: -5 is outside"},
        {"squad_layouts.json", R"([{"id": "default", "layouts": [{"characterOffsets": [[0, 0, 1e6]]}]}])",
         "squad_layouts.json: [0].layouts[0].characterOffsets[0][2]: 1e+06 is outside"},
        {"stages.json", R"([{"id": "s", "startLevelIndex": -1}])", "stages.json: [0].startLevelIndex: -1 is outside"},
        {"stages.json", R"([{"id": "s", "levelCount": 0}])", "stages.json: [0].levelCount: 0 is outside"},
        {"levels/level_001.json", R"({"events": [{"delayFromPrevious": 1000000}]})", "levels/level_001.json: events[0].delayFromPrevious: 1e+06 is outside the range the game plays, 0 to 120"},
        {"levels/level_001.json", R"({"events": [{"delayFromPrevious": -3}]})", "levels/level_001.json: events[0].delayFromPrevious: -3 is outside"},
        {"levels/level_001.json", R"({"events": [{"delayFromPrevious": 120, "enemyCount": 200, "spawnInterval": 0.1}]})", ""},
        {"levels/level_001.json", R"({"events": [{"enemyCount": 2147483647}]})", "levels/level_001.json: events[0].enemyCount: 2147483647 is outside"},
        {"levels/level_001.json", R"({"events": [{"enemyGroupCount": 0}]})", "levels/level_001.json: events[0].enemyGroupCount: 0 is outside"},
        {"levels/level_001.json", R"({"events": [{"enemyGroupRadius": -1}]})", "levels/level_001.json: events[0].enemyGroupRadius: -1 is outside"},
        {"levels/level_001.json", R"({"events": [{"enemyGroupRandomness": 100}]})", "levels/level_001.json: events[0].enemyGroupRandomness: 100 is outside"},
        {"levels/level_001.json", R"({"events": [{"spawnInterval": 3.4e38}]})", "levels/level_001.json: events[0].spawnInterval: 3.4e+38 is outside"},
        {"levels/level_001.json", R"({"events": [{"weaponHitPoints": -2147483648}]})", "levels/level_001.json: events[0].weaponHitPoints: -2147483648 is outside"},
        {"levels/level_001.json", R"({"events": [{"bombExplosionRadius": 0}]})", "levels/level_001.json: events[0].bombExplosionRadius: 0 is outside"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"emptyHitPoints": 0}]}]})", "levels/level_001.json: events[0].lanePowerups[0].emptyHitPoints: 0 is outside"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"staticOperationValue": 1e9}]}]})", "levels/level_001.json: events[0].lanePowerups[0].staticOperationValue: 1e+09 is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ContentFolder folder;
        folder.Write(c.file, c.text);
        const ContentLoadResult result = folder.Load();
        if (std::string(c.says).empty()) {
            EXPECT_TRUE(result.ok()) << Joined(result.errors);
            continue;
        }
        // Exactly one error means that a refused number sets off no others. For that the
        // projectile cases keep the id "bullet", which the untouched weapons.json still names;
        // with another id the count would rise.
        ASSERT_EQ(result.errors.size(), 1u) << Joined(result.errors);
        // rfind with position 0 can match at the very start or not at all, so this is a test for a
        // prefix. The folder is written with forward slashes, as it appears in the errors.
        EXPECT_EQ(result.errors[0].rfind(folder.Dir().generic_string() + "/" + c.says, 0), 0u) << Joined(result.errors);
    }
}

TEST(ContentLoaderTest, LevelsFollowFileNameOrderAndSkipOtherFiles)
{
    const ContentFolder folder;
    // Written out of order on purpose. The order in which a directory is listed is unspecified, so
    // the loader has to sort. Zero-padded numbers make text order agree with number order:
    // "level_010" sorts after "level_002", whereas "level_10" would come before "level_2".
    folder.Write("levels/level_010.json", R"({"events": [{"id": "ten"}]})");
    folder.Write("levels/level_002.json", R"({"events": [{"id": "two"}]})");
    folder.Write("levels/notes.txt", "not a level");
    // A folder whose name ends in .json: the extension alone does not make an entry a level.
    // Opening it as one would add an error or a fourth level.
    fs::create_directories(folder.Dir() / "levels" / "drafts.json");
    const ContentLoadResult result = folder.Load();
    ASSERT_TRUE(result.ok()) << Joined(result.errors);
    const auto& levels = result.database.Levels();
    ASSERT_EQ(levels.Count(), 3);
    EXPECT_EQ(levels.IdAt(0), "level_001");
    EXPECT_EQ(levels.IdAt(1), "level_002");
    EXPECT_EQ(levels.IdAt(2), "level_010");
    // Checks an event as well as the id, so that sorting the names without their contents would be
    // noticed.
    EXPECT_EQ(levels.At(2)->events.at(0).id, "ten");
    EXPECT_EQ(levels.Find("level_002"), levels.At(1));
}

TEST(ContentLoaderTest, LoadingGoesOnPastBadRecordsAndKeepsDefaultsForBadFields)
{
    const ContentFolder folder;
    // Three kinds of damage in one file: a bad field beside a good one, a record without an id,
    // and a bad field in the last record. Errors for all three show that neither a field nor a
    // record stops the reading of what follows.
    folder.Write("projectiles.json", R"([{"id": "bullet", "damage": "ten", "speed": 30},
        {"speed": 1}, {"id": "heavy", "lifeTime": "long"}])");
    folder.Write("levels/level_001.json", "{");
    folder.Write("levels/level_002.json", R"({"events": [{"eventType": "Bomb"}, {"eventType": "EnemyWave", "lane": 2}]})");
    const ContentLoadResult result = folder.Load();
    EXPECT_FALSE(result.ok());
    const std::string all = Joined(result.errors);
    // Three errors from projectiles.json, one from the unreadable level_001 and two from
    // level_002. A higher count would mean that one mistake is being reported twice or is causing
    // follow-up errors elsewhere.
    EXPECT_EQ(result.errors.size(), 6u) << all;
    for (const char* expected : {"projectiles.json: [0].damage:", "projectiles.json: [1]: missing \"id\"",
                                 "projectiles.json: [2].lifeTime:", "levels/level_001.json: malformed JSON",
                                 "levels/level_002.json: events[0].eventType:", "levels/level_002.json: events[1].lane:"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << all;

    const ContentDatabase& db = result.database;
    ASSERT_NE(db.Projectiles().Find("bullet"), nullptr);
    // The unusable damage falls back to the default 10, while the speed of 30 from the same record
    // is still taken.
    EXPECT_EQ(db.Projectiles().Find("bullet")->damage, 10);
    EXPECT_EQ(db.Projectiles().Find("bullet")->speed, 30.0f);
    // A record with a bad field is still stored under its id, so references to it resolve and
    // weapons.json adds no error of its own.
    EXPECT_EQ(db.Weapons().Find("pistol")->projectileConfig, db.Projectiles().Find("bullet"));
    ASSERT_EQ(db.Levels().Count(), 2) << "an unreadable level keeps its place";
    // The unreadable file leaves an empty level at position 0. Dropping it would move level_002
    // down by one and change which level each later index means.
    EXPECT_TRUE(db.Levels().At(0)->events.empty());
    ASSERT_EQ(db.Levels().At(1)->events.size(), 2u);
    // Events with a bad field stay in the list as well, so their indices still match the file. The
    // type seen here is the field's default, not something the file asked for, which is why a
    // database that came with errors can look complete and still not be what was written.
    EXPECT_EQ(db.Levels().At(1)->events[0].eventType, LevelEventType::WeaponPowerup);
    EXPECT_EQ(db.Levels().At(1)->events[1].eventType, LevelEventType::EnemyWave);
    EXPECT_EQ(db.Levels().At(1)->events[1].lane, LaneId::Center);
}

// A single error shows that the loader gives up at once when the folder itself is absent, instead
// of adding a complaint for each file it would have looked for in it.
TEST(ContentLoaderTest, AMissingFolderIsReported)
{
    const ContentLoadResult result = ContentLoader::Load("/nonexistent/squadlanes/content");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("/nonexistent/squadlanes/content: content folder not found"), std::string::npos);
}

// ---- bad inputs -------------------------------------------------------------------------------

struct BadCase {
    const char* file;                // relative to the content folder
    std::optional<std::string> text; // nullopt removes the file
    const char* expected;            // must appear in one error, after "<folder>/"
};

// Nests arrays inside "events": a depth of 2 gives {"events": [[[]]]}, where the outer pair of
// brackets is the event list and the other two are the nesting.
std::string Deep(int depth)
{
    return R"({"events": [)" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "]}";
}

TEST(ContentLoaderTest, EveryBadInputIsReportedWithItsFileAndFieldPath)
{
    // Deep enough that code using a large stack frame for each level could run out of stack. The
    // input has to end in an ordinary error about events[0], the outermost array that stands where
    // an event belongs.
    const std::string deep = Deep(20000);
    // Each expected text is a prefix, so the tail of a message may change freely; where the JSON
    // parser words the reason, most cases stop at "malformed JSON: ". Some neighbouring cases
    // differ in who refuses them: 1e39 fits a double but not a float, so the field is named, while
    // 1e999 overflows the double and the whole file is malformed. A count of 2.0 is refused
    // although its value is whole, because it is not written as an integer. The zero-byte text
    // needs its explicit length of 3, or it would end at once.
    const BadCase cases[] = {
        // files and their shape
        {"projectiles.json", R"([{"id": "bullet",}])", "projectiles.json: malformed JSON: "},
        {"projectiles.json", "[{\"id\": \"bul\xff\"}]", "projectiles.json: malformed JSON: "},
        {"projectiles.json", std::string("\x00\x01\x02", 3), "projectiles.json: malformed JSON: "},
        {"projectiles.json", R"([{"id": "bullet"}] trailing)", "projectiles.json: malformed JSON: "},
        // a field named twice would let the last one win
        {"levels/level_001.json", R"({"events": [{"eventType": "EnemyGroup"}], "events": []})", "levels/level_001.json: events: duplicate field"},
        {"levels/level_001.json", R"({"events": [{}, {"lane": "Left", "lane": "Right"}]})", "levels/level_001.json: events[1].lane: duplicate field"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{}, {}, {"bombHitPoints": 1, "bombHitPoints": 9}]}]})", "levels/level_001.json: events[0].lanePowerups[2].bombHitPoints: duplicate field"},
        {"projectiles.json", R"([{"id": "a"}, {"id": "b", "speed": 3, "speed": 4}])", "projectiles.json: [1].speed: duplicate field"},
        {"characters.json", R"({"characters": [], "characters": []})", "characters.json: characters: duplicate field"},
        {"weapons.json", "", "weapons.json: empty file"},
        {"weapons.json", " \n\t ", "weapons.json: empty file"},
        {"stages.json", std::nullopt, "stages.json: missing file"},
        {"characters.json", std::nullopt, "characters.json: missing file"},
        {"levels/level_001.json", std::nullopt, "levels: no level files found"},
        {"levels", std::nullopt, "levels: missing folder"},
        {"projectiles.json", R"({"id": "bullet"})", "projectiles.json: (root): expected an array of records, got object"},
        {"squad_layouts.json", R"("default")", "squad_layouts.json: (root): expected an array of records, got text \"default\""},
        {"characters.json", "[]", "characters.json: (root): expected an object, got array"},
        {"levels/level_001.json", "42", "levels/level_001.json: (root): expected an object, got number 42"},
        {"levels/level_001.json", "null", "levels/level_001.json: (root): expected an object, got null"},
        // record keys
        {"projectiles.json", R"([3])", "projectiles.json: [0]: expected an object, got number 3"},
        {"projectiles.json", R"([{"speed": 3}])", "projectiles.json: [0]: missing \"id\""},
        {"projectiles.json", R"([{"id": ""}])", "projectiles.json: [0].id: empty id"},
        {"projectiles.json", R"([{"id": 7}])", "projectiles.json: [0].id: expected a text, got number 7"},
        {"projectiles.json", R"([{"id": "bullet"}, {"id": "bullet"}])", "projectiles.json: [1].id: duplicate id \"bullet\""},
        {"characters.json", R"({"characters": [{"id": "a"}, {"id": "a"}]})", "characters.json: characters[1].id: duplicate id \"a\""},
        {"characters.json", R"({"characters": [{"displayName": "x"}]})", "characters.json: characters[0]: missing \"id\""},
        // plain values
        {"projectiles.json", R"([{"id": "bullet", "damage": "ten"}])", "projectiles.json: [0].damage: expected an integer, got text \"ten\""},
        {"projectiles.json", R"([{"id": "bullet", "damage": 2.5}])", "projectiles.json: [0].damage: expected an integer, got number 2.5"},
        {"projectiles.json", R"([{"id": "bullet", "damage": 3000000000}])", "projectiles.json: [0].damage: 3000000000 is outside the 32-bit integer range"},
        {"projectiles.json", R"([{"id": "bullet", "damage": -2147483649}])", "projectiles.json: [0].damage: -2147483649 is outside the 32-bit integer range"},
        {"projectiles.json", R"([{"id": "bullet", "damage": 18446744073709551615}])", "projectiles.json: [0].damage: 18446744073709551615 is outside"},
        {"projectiles.json", R"([{"id": "bullet", "speed": true}])", "projectiles.json: [0].speed: expected a number, got true"},
        {"projectiles.json", R"([{"id": "bullet", "speed": "20"}])", "projectiles.json: [0].speed: expected a number, got text \"20\""},
        {"projectiles.json", R"([{"id": "bullet", "speed": 1e39}])", "projectiles.json: [0].speed: 1e+39 is outside the 32-bit real range"},
        {"projectiles.json", R"([{"id": "bullet", "speed": 1e999}])", "projectiles.json: malformed JSON: number overflow"},
        {"projectiles.json", R"([{"id": "bullet", "projectileReference": 5}])", "projectiles.json: [0].projectileReference: expected a text, got number 5"},
        {"projectiles.json", R"([{"id": "bullet", "muzzleVfx": null}])", "projectiles.json: [0].muzzleVfx: expected a text, got null"},
        {"projectiles.json", R"([{"id": "bullet", "sped": 3}])", "projectiles.json: [0].sped: unknown field"},
        {"stages.json", R"([{"id": "s", "levelCount": "ten"}])", "stages.json: [0].levelCount: expected an integer, got text \"ten\""},
        {"stages.json", R"([{"id": "s", "stageName": ["Stage"]}])", "stages.json: [0].stageName: expected a text, got array"},
        {"characters.json", R"({"characters": [{"id": "a", "unlockLevel": false}]})", "characters.json: characters[0].unlockLevel: expected an integer, got false"},
        {"characters.json", R"({"characters": {}})", "characters.json: characters: expected an array, got object"},
        {"characters.json", R"({"characters": [], "heroes": []})", "characters.json: heroes: unknown field"},
        {"characters.json", R"({"characters": ["soldier"]})", "characters.json: characters[0]: expected an object, got text \"soldier\""},
        // enums and references of records
        {"weapons.json", R"([{"id": "pistol", "weaponType": "Laser"}])", "weapons.json: [0].weaponType: unknown WeaponType \"Laser\""},
        {"weapons.json", R"([{"id": "pistol", "weaponType": 1}])", "weapons.json: [0].weaponType: expected a WeaponType name, got number 1"},
        {"weapons.json", R"([{"id": "pistol", "projectileConfig": "bulet"}])", "weapons.json: [0].projectileConfig: unknown projectile id \"bulet\""},
        {"weapons.json", R"([{"id": "pistol", "projectileConfig": {"id": "bullet"}}])", "weapons.json: [0].projectileConfig: expected a text, got object"},
        // squad layouts
        {"squad_layouts.json", R"([{"id": "d", "layouts": {}}])", "squad_layouts.json: [0].layouts: expected an array, got object"},
        {"squad_layouts.json", R"([{"id": "d", "layouts": [{"characterOffsets": [[0, 0]]}]}])", "squad_layouts.json: [0].layouts[0].characterOffsets[0]: expected [x, y, z], got array"},
        {"squad_layouts.json", R"([{"id": "d", "layouts": [{"characterOffsets": [[0, "a", 0]]}]}])", "squad_layouts.json: [0].layouts[0].characterOffsets[0][1]: expected a number, got text \"a\""},
        {"squad_layouts.json", R"([{"id": "d", "layouts": [{"characterOffsets": [0, 0, 0]}]}])", "squad_layouts.json: [0].layouts[0].characterOffsets[0]: expected [x, y, z], got number 0"},
        {"squad_layouts.json", R"([{"id": "d", "layouts": [{"characterCount": 2.0}]}])", "squad_layouts.json: [0].layouts[0].characterCount: expected an integer"},
        {"squad_layouts.json", R"([{"id": "d", "layouts": [{"count": 2}]}])", "squad_layouts.json: [0].layouts[0].count: unknown field"},
        // levels and their events
        {"levels/level_001.json", R"({"events": [{}, {}, {"eventType": "Bomb"}]})", "levels/level_001.json: events[2].eventType: unknown LevelEventType \"Bomb\""},
        {"levels/level_001.json", R"({"events": [{"eventType": 6}]})", "levels/level_001.json: events[0].eventType: expected a LevelEventType name, got number 6"},
        {"levels/level_001.json", R"({"events": [{"lane": "left"}]})", "levels/level_001.json: events[0].lane: unknown LaneId \"left\""},
        {"levels/level_001.json", R"({"events": [{"slot": "Sixteenth"}]})", "levels/level_001.json: events[0].slot: unknown LaneSlot \"Sixteenth\""},
        {"levels/level_001.json", R"({"events": [{"staticCloneOperation": "Modulo"}]})", "levels/level_001.json: events[0].staticCloneOperation: unknown FormationOperation \"Modulo\""},
        {"levels/level_001.json", R"({"events": {}})", "levels/level_001.json: events: expected an array, got object"},
        {"levels/level_001.json", R"({"events": ["EnemyGroup"]})", "levels/level_001.json: events[0]: expected an object, got text \"EnemyGroup\""},
        {"levels/level_001.json", R"({"events": [{"weaponConfig": "laser"}]})", "levels/level_001.json: events[0].weaponConfig: unknown weapon id \"laser\""},
        {"levels/level_001.json", R"({"events": [{"bulletProjectileConfig": "pistol"}]})", "levels/level_001.json: events[0].bulletProjectileConfig: unknown projectile id \"pistol\""},
        {"levels/level_001.json", R"({"events": [{"addPlayerId": "ghost"}]})", "levels/level_001.json: events[0].addPlayerId: unknown character id \"ghost\""},
        {"levels/level_001.json", R"({"events": [{"addPlayerId": 3}]})", "levels/level_001.json: events[0].addPlayerId: expected a text, got number 3"},
        {"levels/level_001.json", R"({"events": [{"enemyGroupPrefabs": ["enemy/zombie", 7]}]})", "levels/level_001.json: events[0].enemyGroupPrefabs[1]: expected a text, got number 7"},
        {"levels/level_001.json", R"({"events": [{"enemyWavePrefabs": "enemy/zombie"}]})", "levels/level_001.json: events[0].enemyWavePrefabs: expected an array, got text \"enemy/zombie\""},
        {"levels/level_001.json", R"({"events": [{"useLaneSlotForWave": "yes"}]})", "levels/level_001.json: events[0].useLaneSlotForWave: expected true or false, got text \"yes\""},
        {"levels/level_001.json", R"({"events": [{"useLaneSlotForWave": 1}]})", "levels/level_001.json: events[0].useLaneSlotForWave: expected true or false, got number 1"},
        {"levels/level_001.json", R"({"events": [{"delay": 1}]})", "levels/level_001.json: events[0].delay: unknown field"},
        {"levels/level_001.json", R"({"events": [], "weaponPowerupPrefab": 1})", "levels/level_001.json: weaponPowerupPrefab: expected a text, got number 1"},
        {"levels/level_001.json", R"({"events": [], "name": "one"})", "levels/level_001.json: name: unknown field"},
        {"levels/level_001.json", deep, "levels/level_001.json: events[0]: expected an object, got array"},
        // lanes of pickups
        {"levels/level_001.json", R"({"events": [{"lanePowerups": 3}]})", "levels/level_001.json: events[0].lanePowerups: expected an array, got number 3"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [[]]}]})", "levels/level_001.json: events[0].lanePowerups[0]: expected an object, got array"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{}, {"staticOperation": "Modulo"}]}]})", "levels/level_001.json: events[0].lanePowerups[1].staticOperation: unknown FormationOperation \"Modulo\""},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"lane": "Left"}]}]})", "levels/level_001.json: events[0].lanePowerups[0].lane: unknown field"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"weaponConfig": "laser"}]}]})", "levels/level_001.json: events[0].lanePowerups[0].weaponConfig: unknown weapon id \"laser\""},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"bombHitPoints": "3"}]}]})", "levels/level_001.json: events[0].lanePowerups[0].bombHitPoints: expected an integer, got text \"3\""},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"staticOperationValue": []}]}]})", "levels/level_001.json: events[0].lanePowerups[0].staticOperationValue: expected a number, got array"},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"addPlayerId": "ghost"}]}]})", "levels/level_001.json: events[0].lanePowerups[0].addPlayerId: unknown character id \"ghost\""},
        {"levels/level_001.json", R"({"events": [{"lanePowerups": [{"eventType": "Nuke"}]}]})", "levels/level_001.json: events[0].lanePowerups[0].eventType: unknown LevelEventType \"Nuke\""},
    };
    for (const BadCase& c : cases) {
        // A new folder for each case, so a file overwritten or removed by one cannot affect the
        // next.
        const ContentFolder folder;
        // Asks whether a text is present, not whether it has characters. An empty text is written
        // as an empty file and must give "empty file", while nullopt removes the entry and must
        // give "missing file" or its counterpart for the levels.
        if (c.text) {
            folder.Write(c.file, *c.text);
        } else {
            folder.Remove(c.file);
        }
        const ContentLoadResult result = folder.Load();
        const std::string expected = folder.Dir().generic_string() + "/" + c.expected;
        bool found = false;
        // One matching error is enough, since a case may cause others. Replacing projectiles.json
        // with records "a" and "b", for instance, also leaves both base weapons naming a
        // projectile that is gone. Finding the text at position 0 requires the error to start with
        // this folder and file.
        for (const std::string& e : result.errors) found = found || e.find(expected) == 0;
        EXPECT_FALSE(result.ok()) << c.file << ": " << c.expected;
        EXPECT_TRUE(found) << "expected an error starting " << c.expected << Joined(result.errors);
    }
}

// A long value from the file is shortened when quoted in an error. The cut must not fall inside a
// multi-byte UTF-8 character, or the message itself would stop being valid text.
TEST(ContentLoaderTest, QuotedContentIsCutShortOnACharacterBoundary)
{
    const ContentFolder folder;
    std::string name = "a"; // puts every later lead byte at an odd offset
    // Each round adds one two-byte character, so the name is 1 + 40 * 2 = 81 bytes long, enough to
    // be shortened.
    for (int i = 0; i < 40; ++i) name += "\xC3\xA9";
    folder.Write("weapons.json", R"([{"id": "pistol", "weaponType": ")" + name + R"("}])");
    const ContentLoadResult result = folder.Load();
    ASSERT_EQ(result.errors.size(), 1u) << Joined(result.errors);
    const std::string& error = result.errors[0];
    // The dots stand inside the closing quote, which marks the quoted text as cut and not as the
    // full value.
    EXPECT_NE(error.find("...\""), std::string::npos) << error;
    EXPECT_EQ(error.find(name), std::string::npos) << "the full text is not repeated";
    // Every lead byte keeps its continuation byte.
    const std::size_t open = error.find("WeaponType \"") + 12;
    // The 12 added above is the length of the words WeaponType, a space and the opening quote, so
    // this slice holds just the bytes kept from the name, without the dots.
    const std::string quoted = error.substr(open, error.find("...") - open);
    // One byte for the "a" plus two for each whole character always makes an odd number. If the
    // text were chopped at 10 bytes, it would hold the "a", four whole characters and half of a
    // fifth; stepping back to the boundary leaves 9. An even size therefore means a split
    // character.
    EXPECT_EQ(quoted.size() % 2, 1u) << quoted;
}

} // namespace
} // namespace game
