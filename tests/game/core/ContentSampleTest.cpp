// The shipped content folder: it must load clean and hold a playable shape.
#include "game/core/ContentLoader.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

class ContentSampleTest : public ::testing::Test {
protected:
    // The folder is loaded once for the suite and the tests share the result through Db(), which
    // hands out a mutable reference. They only read it: a test that changed the database would
    // change what later tests see.
    static void SetUpTestSuite()
    {
        _result = std::make_unique<ContentLoadResult>(ContentLoader::Load(SQUADLANES_CONTENT_DIR));
    }
    // Frees the shared database when the suite ends instead of leaving it to static destruction at
    // program exit. Db() must not be called after this, because it dereferences the pointer.
    static void TearDownTestSuite() { _result.reset(); }
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can use Db()
    // without checking the load themselves. The errors are joined first, so one run shows each of
    // them.
    void SetUp() override
    {
        std::string all;
        for (const std::string& e : _result->errors) all += "\n  " + e;
        ASSERT_TRUE(_result->ok()) << all;
    }
    static ContentDatabase& Db() { return _result->database; }

    // Works by exclusion: a new event type counts as a pickup until it is named here. ClonePowerup
    // also passes, so the lane check further down has to refuse it by itself.
    static bool IsPickupKind(LevelEventType t)
    {
        return t != LevelEventType::PowerupLane && t != LevelEventType::EnemyGroup && t != LevelEventType::EnemyWave;
    }

    // The game accepts a static Subtract or Divide gate but it shows no label and does nothing when
    // shot, so a shipped level must not place one.
    static bool GateDoesSomething(FormationOperation op)
    {
        return op == FormationOperation::Add || op == FormationOperation::Multiply;
    }

    // Static because GoogleTest builds a new fixture object for each test, while the loaded
    // content has to outlive them. The inline keyword lets the definition stay inside the class.
    static inline std::unique_ptr<ContentLoadResult> _result;
};

TEST_F(ContentSampleTest, StagesCoverEveryLevelInOrder)
{
    const auto& stages = Db().Stages();
    // Fatal, since At(0) and At(1) are dereferenced right after it.
    ASSERT_EQ(stages.Count(), 2);
    EXPECT_EQ(stages.At(0)->stageName, "Stage 1");
    EXPECT_EQ(stages.At(1)->stageName, "Stage 2");
    // Holds the level index at which the following stage must begin. The first stage starts at 0
    // with 10 levels and so ends at 9, which makes 10 the only start accepted for the second. A
    // gap or an overlap between stages fails at the later stage.
    int32_t next = 0;
    for (int i = 0; i < stages.Count(); ++i) {
        EXPECT_EQ(stages.At(i)->startLevelIndex, next) << stages.IdAt(i);
        EXPECT_EQ(stages.At(i)->levelCount, 10) << stages.IdAt(i);
        EXPECT_TRUE(stages.At(i)->environmentPrefab.IsValid()) << stages.IdAt(i);
        next = stages.At(i)->EndLevelIndex() + 1;
    }
    // After the second stage, next is 20, so the database must hold exactly 20 levels. A level
    // added without extending a stage fails here.
    EXPECT_EQ(next, Db().Levels().Count());
    EXPECT_EQ(stages.At(1)->EndLevelIndex(), 19);
}

TEST_F(ContentSampleTest, EveryLevelIsPlayableAndEndsWithEnemies)
{
    std::set<LevelEventType> kindsUsed;
    const auto& levels = Db().Levels();
    for (int i = 0; i < levels.Count(); ++i) {
        const LevelConfig& level = *levels.At(i);
        const std::string name(levels.IdAt(i));
        // The pointers let one check cover the templates without copying the keys. Each level
        // needs the full set, even for kinds of pickup that its events never place.
        for (const engine::AssetKey* t : {&level.weaponPowerupPrefab, &level.clonePowerupPrefab,
                                          &level.clonePowerupStaticPrefab, &level.bulletPowerupPrefab,
                                          &level.bulletMultiplierGatePrefab, &level.addPlayerPowerupPrefab,
                                          &level.bombPowerupPrefab, &level.fighterJetPowerupPrefab,
                                          &level.emptyPowerupPrefab})
            EXPECT_TRUE(t->IsValid()) << name << " lacks a pickup template";
        // Fatal, because back() on an empty vector is undefined behaviour.
        ASSERT_FALSE(level.events.empty()) << name;
        const LevelEventType last = level.events.back().eventType;
        EXPECT_TRUE(last == LevelEventType::EnemyGroup || last == LevelEventType::EnemyWave) << name;

        for (const LevelConfig::LevelEvent& e : level.events) {
            kindsUsed.insert(e.eventType);
            // Each case checks the one field its kind of event depends on. Kinds that reach the
            // default have no such field tested here.
            switch (e.eventType) {
            case LevelEventType::EnemyGroup: EXPECT_FALSE(e.enemyGroupPrefabs.empty()) << name; break;
            case LevelEventType::EnemyWave: EXPECT_FALSE(e.enemyWavePrefabs.empty()) << name; break;
            case LevelEventType::WeaponPowerup: EXPECT_NE(e.weaponConfig, nullptr) << name; break;
            case LevelEventType::BulletPowerup: EXPECT_NE(e.bulletProjectileConfig, nullptr) << name; break;
            case LevelEventType::AddPlayerPowerup: EXPECT_FALSE(e.addPlayerId.empty()) << name; break;
            case LevelEventType::PowerupLane: EXPECT_FALSE(e.lanePowerups.empty()) << name; break;
            case LevelEventType::ClonePowerupStatic:
                EXPECT_TRUE(GateDoesSomething(e.staticCloneOperation))
                    << name << " places a static " << ToString(e.staticCloneOperation) << " gate";
                break;
            default: break;
            }
            // Runs for each event whatever its type, so entries left on an event that is not a
            // lane are checked too.
            for (const LanePowerupEntry& entry : e.lanePowerups) {
                EXPECT_TRUE(IsPickupKind(entry.eventType)) << name << " lane holds " << ToString(entry.eventType);
                switch (entry.eventType) {
                case LevelEventType::WeaponPowerup: EXPECT_NE(entry.weaponConfig, nullptr) << name; break;
                case LevelEventType::BulletPowerup: EXPECT_NE(entry.bulletProjectileConfig, nullptr) << name; break;
                case LevelEventType::AddPlayerPowerup: EXPECT_FALSE(entry.addPlayerId.empty()) << name; break;
                case LevelEventType::ClonePowerupStatic:
                    EXPECT_TRUE(GateDoesSomething(entry.staticOperation))
                        << name << " lane holds a static " << ToString(entry.staticOperation) << " gate";
                    break;
                case LevelEventType::ClonePowerup: ADD_FAILURE() << name << ": a lane cannot place a dynamic gate"; break;
                default: break;
                }
            }
        }
    }
    // Only the types of the events themselves are collected, not those of lane entries: a kind
    // that appears just inside a lane still counts as absent. The number has to follow when a kind
    // of event is added.
    EXPECT_EQ(kindsUsed.size(), 12u) << "every kind of event appears in the sample levels";
}

TEST_F(ContentSampleTest, CatalogueStartsWithThreeStartersAndHasEveryUnlockKind)
{
    const auto& characters = Db().Characters().characters;
    ASSERT_EQ(characters.size(), 5u);
    // The starters are found by position, so moving a character with another unlock level into the
    // first three places fails, even if three starters still exist.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(characters[i].unlockLevel, 1) << characters[i].id;
    bool bought = false, byLevel = false;
    for (const PlayerData& c : characters) {
        EXPECT_TRUE(c.prefab.IsValid()) << c.id;
        // The squad panel promises "Unlock at Lv N" from level 2 on: a win must keep that promise.
        EXPECT_LE(c.unlockLevel, Db().Levels().Count()) << c.id << ": its card names a level the game does not have";
        // An unlock level of 0 together with a price means that coins are the only way. A
        // character with a price and an unlock level of 5 sets byLevel but not bought, and a
        // starter at level 1 sets neither.
        bought = bought || (c.currencyCost > 0 && c.unlockLevel == 0);
        byLevel = byLevel || (c.unlockLevel > 1 && c.unlockLevel <= Db().Levels().Count());
    }
    EXPECT_TRUE(bought) << "one character is only bought with coins";
    EXPECT_TRUE(byLevel) << "one character is unlocked by a level";
}

TEST_F(ContentSampleTest, DefaultLayoutPlacesOneToSixMembers)
{
    const SquadLayoutConfig* config = Db().SquadLayouts().Find("default");
    ASSERT_NE(config, nullptr);
    for (int32_t n = 1; n <= 6; ++n) {
        const SquadLayout* layout = config->GetLayout(n);
        ASSERT_NE(layout, nullptr) << n;
        EXPECT_EQ(layout->characterCount, n);
        EXPECT_EQ(layout->characterOffsets.size(), static_cast<std::size_t>(n));
        // Offsets are compared by x and z alone, so two members that differ only in height count
        // as overlapping. For n = 3 with two equal spots the set holds 2 entries and the size
        // check fails.
        std::set<std::pair<float, float>> spots;
        for (const engine::Vector3& o : layout->characterOffsets) spots.insert({o.x, o.z});
        EXPECT_EQ(spots.size(), static_cast<std::size_t>(n)) << "members of " << n << " overlap";
    }
}

TEST_F(ContentSampleTest, WeaponsShareTheirBulletAndLevelsPointAtTheDatabaseWeapons)
{
    const ProjectileConfig* bullet = Db().Projectiles().Find("bullet");
    ASSERT_NE(bullet, nullptr);
    for (const char* id : {"pistol", "rifle", "shotgun"}) {
        const WeaponConfig* weapon = Db().Weapons().Find(id);
        ASSERT_NE(weapon, nullptr) << id;
        // Compares addresses: the weapons must refer to the same projectile object, and an equal
        // copy would not pass.
        EXPECT_EQ(weapon->projectileConfig, bullet) << id;
    }
    // Keeps the loop from passing without having checked anything when no event carries a weapon.
    bool sawWeaponEvent = false;
    const auto& levels = Db().Levels();
    for (int i = 0; i < levels.Count(); ++i) {
        for (const LevelConfig::LevelEvent& e : levels.At(i)->events) {
            if (e.weaponConfig == nullptr) continue;
            sawWeaponEvent = true;
            // The lookup goes by pointer, so the event has to refer to the database's own weapon
            // object. Weapons of lane entries are not covered by this loop.
            EXPECT_FALSE(Db().Weapons().IdOf(e.weaponConfig).empty()) << levels.IdAt(i);
        }
    }
    EXPECT_TRUE(sawWeaponEvent);
}

TEST_F(ContentSampleTest, ReadmeListsEveryAssetKeyInUse)
{
    // A set, so a key shared by many levels is looked up and reported once. The check runs one
    // way: a table row for a key that is no longer used does not fail.
    std::set<std::string> keys;
    auto add = [&](const engine::AssetKey& k) {
        // Unset references are skipped, since not each field has to name an asset.
        if (k.IsValid()) keys.insert(k.key);
    };
    for (int i = 0; i < Db().Projectiles().Count(); ++i) {
        const ProjectileConfig& p = *Db().Projectiles().At(i);
        add(p.projectileReference);
        add(p.muzzleVfx);
        add(p.impactVfx);
    }
    for (int i = 0; i < Db().Weapons().Count(); ++i) {
        add(Db().Weapons().At(i)->gunModelReference);
        add(Db().Weapons().At(i)->animatorOverride);
    }
    for (const PlayerData& c : Db().Characters().characters) {
        add(c.icon);
        add(c.prefab);
    }
    for (int i = 0; i < Db().Stages().Count(); ++i) add(Db().Stages().At(i)->environmentPrefab);
    for (int i = 0; i < Db().Levels().Count(); ++i) {
        const LevelConfig& l = *Db().Levels().At(i);
        for (const engine::AssetKey* t : {&l.weaponPowerupPrefab, &l.clonePowerupPrefab, &l.clonePowerupStaticPrefab,
                                          &l.bulletPowerupPrefab, &l.bulletMultiplierGatePrefab,
                                          &l.addPlayerPowerupPrefab, &l.bombPowerupPrefab,
                                          &l.fighterJetPowerupPrefab, &l.emptyPowerupPrefab})
            add(*t);
        for (const LevelConfig::LevelEvent& e : l.events) {
            add(e.weaponDisplayPrefab);
            for (const engine::AssetKey& k : e.enemyGroupPrefabs) add(k);
            for (const engine::AssetKey& k : e.enemyWavePrefabs) add(k);
            for (const LanePowerupEntry& entry : e.lanePowerups) add(entry.weaponDisplayPrefab);
        }
    }
    std::ifstream in(std::filesystem::path(SQUADLANES_CONTENT_DIR) / "README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    // If the file cannot be opened, nothing is copied and the text stays empty, so this also
    // catches a missing README.
    ASSERT_FALSE(readme.str().empty());
    // The search includes the backticks and the cell borders. A longer key that merely contains
    // this one does not match, nor does a mention in running text, and the spacing within the cell
    // must be exact.
    for (const std::string& key : keys)
        EXPECT_NE(readme.str().find("| `" + key + "` |"), std::string::npos) << key << " is missing from the key table";
}

} // namespace
} // namespace game
