/*
 * Pins the values a freshly built record starts with, then the two lookups that compute something:
 * the last level index of a stage and the squad layout chosen for a character count. The default
 * tests read const records that nothing has touched. The lookup tests run tables of inputs with
 * the expected answer, and for layouts the answer is a position in the list, which MakeConfig
 * keeps in the order the case states it.
 */
#include "game/core/Records.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

// ---- defaults of a new record -----------------------------------------------------------------

TEST(RecordsTest, NewLevelEventIsACentreFirstSlotWeaponPickupWithoutGun)
{
    const LevelConfig::LevelEvent e;
    EXPECT_EQ(e.eventType, LevelEventType::WeaponPowerup);
    EXPECT_EQ(e.lane, LaneId::Center);
    EXPECT_EQ(e.slot, LaneSlot::First);
    EXPECT_EQ(e.weaponConfig, nullptr);
    EXPECT_EQ(e.weaponHitPoints, 3);
    EXPECT_EQ(e.delayFromPrevious, 0.0f);
    EXPECT_TRUE(e.id.empty());
    EXPECT_FALSE(e.weaponDisplayPrefab.IsValid());
}

TEST(RecordsTest, NewLevelEventHoldsTheDefaultOfEveryKind)
{
    const LevelConfig::LevelEvent e;
    EXPECT_EQ(e.bulletProjectileConfig, nullptr);
    EXPECT_EQ(e.bulletPowerupHitPoints, 3);
    EXPECT_EQ(e.bulletMultiplier, 3);
    EXPECT_EQ(e.emptyPowerupHitPoints, 3);
    EXPECT_TRUE(e.addPlayerId.empty());
    EXPECT_EQ(e.addPlayerHitPoints, 3);
    EXPECT_FALSE(e.keepAddedPlayerOnWin);
    EXPECT_EQ(e.bombHitPoints, 3);
    // Exact comparison of floats is fine throughout these default tests: a default is a stored
    // constant, and no arithmetic has rounded it.
    EXPECT_EQ(e.bombExplosionRadius, 3.0f);
    EXPECT_EQ(e.fighterJetHitPoints, 3);
    EXPECT_EQ(e.fighterJetExplosionRadius, 3.0f);
    EXPECT_EQ(e.dynamicCloneStartPoints, 5);
    EXPECT_EQ(e.staticCloneOperation, FormationOperation::Add);
    EXPECT_EQ(e.staticCloneOperationValue, 5.0f);
    EXPECT_EQ(e.staticCloneStartPoints, 5);
    EXPECT_EQ(e.enemyGroupCount, 3);
    EXPECT_EQ(e.enemyGroupRadius, 1.5f);
    EXPECT_EQ(e.enemyGroupRandomness, 0.25f);
    EXPECT_TRUE(e.enemyGroupPrefabs.empty());
    EXPECT_TRUE(e.enemyWavePrefabs.empty());
    EXPECT_TRUE(e.lanePowerups.empty());
    EXPECT_EQ(e.enemyCount, 5);
    EXPECT_EQ(e.spawnInterval, 1.0f);
    EXPECT_EQ(e.waveRadius, 1.0f);
    EXPECT_EQ(e.waveRandomness, 0.25f);
    EXPECT_FALSE(e.useLaneSlotForWave);
}

TEST(RecordsTest, NewLanePowerupEntryMatchesTheEventDefaultsUnderItsOwnNames)
{
    const LanePowerupEntry entry;
    const LevelConfig::LevelEvent e;
    EXPECT_EQ(entry.eventType, LevelEventType::WeaponPowerup);
    EXPECT_EQ(entry.weaponConfig, nullptr);
    EXPECT_FALSE(entry.weaponDisplayPrefab.IsValid());
    // Compared with the event's field instead of a literal, so changing a default in one record
    // and not in the other fails here. The literals themselves are pinned by the two event tests
    // above.
    EXPECT_EQ(entry.weaponHitPoints, e.weaponHitPoints);
    EXPECT_EQ(entry.bulletProjectileConfig, nullptr);
    EXPECT_EQ(entry.bulletPowerupHitPoints, e.bulletPowerupHitPoints);
    EXPECT_EQ(entry.bulletMultiplier, e.bulletMultiplier);
    EXPECT_EQ(entry.dynamicCloneStartPoints, e.dynamicCloneStartPoints);
    // From here some names differ between the two records, such as staticOperation and
    // staticCloneOperation, so each pair has to be matched by hand when a field is added.
    EXPECT_EQ(entry.staticOperation, e.staticCloneOperation);
    EXPECT_EQ(entry.staticOperationValue, e.staticCloneOperationValue);
    EXPECT_EQ(entry.staticStartPoints, e.staticCloneStartPoints);
    EXPECT_EQ(entry.emptyHitPoints, e.emptyPowerupHitPoints);
    EXPECT_TRUE(entry.addPlayerId.empty());
    EXPECT_EQ(entry.addPlayerHitPoints, e.addPlayerHitPoints);
    EXPECT_FALSE(entry.keepAddedPlayerOnWin);
    EXPECT_EQ(entry.bombHitPoints, e.bombHitPoints);
    EXPECT_EQ(entry.bombExplosionRadius, e.bombExplosionRadius);
    EXPECT_EQ(entry.fighterJetHitPoints, e.fighterJetHitPoints);
    EXPECT_EQ(entry.fighterJetExplosionRadius, e.fighterJetExplosionRadius);
}

TEST(RecordsTest, NewAssetRecordsHoldTheirDefaults)
{
    const ProjectileConfig p;
    EXPECT_FALSE(p.projectileReference.IsValid());
    EXPECT_EQ(p.speed, 20.0f);
    EXPECT_EQ(p.lifeTime, 3.0f);
    EXPECT_EQ(p.damage, 10);
    EXPECT_EQ(p.muzzleVfxLifetime, 0.35f);
    EXPECT_EQ(p.impactVfxLifetime, 0.6f);

    const WeaponConfig w;
    EXPECT_EQ(w.weaponType, WeaponType::Pistol);
    EXPECT_EQ(w.fireRate, 3.0f);
    EXPECT_EQ(w.projectilesPerShot, 1);
    EXPECT_EQ(w.spreadAngle, 0.0f);
    EXPECT_EQ(w.projectileConfig, nullptr);
    EXPECT_FALSE(w.gunModelReference.IsValid());
    EXPECT_FALSE(w.animatorOverride.IsValid());

    const PlayerData c;
    EXPECT_EQ(c.unlockLevel, 1);
    EXPECT_EQ(c.currencyCost, 0);
    EXPECT_TRUE(PlayerConfigs{}.characters.empty());

    const SquadLayout layout;
    EXPECT_EQ(layout.characterCount, 1);
    EXPECT_TRUE(layout.characterOffsets.empty());

    const StageConfig s;
    EXPECT_EQ(s.stageName, "Stage 1");
    EXPECT_EQ(s.startLevelIndex, 0);
    // With start 0 and count 10 a new stage covers levels 0 to 9, the {0, 10, 9} case of the
    // EndLevelIndex test.
    EXPECT_EQ(s.levelCount, 10);
    EXPECT_FALSE(s.environmentPrefab.IsValid());

    const LevelConfig level;
    EXPECT_FALSE(level.weaponPowerupPrefab.IsValid());
    EXPECT_FALSE(level.emptyPowerupPrefab.IsValid());
    EXPECT_TRUE(level.events.empty());
}

// ---- StageConfig::EndLevelIndex ---------------------------------------------------------------

TEST(StageConfigTest, EndLevelIndexIsInclusiveAndCountsNoLevelsBelowOne)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t start, count, end;
    };
    // The expected end is start + max(count, 0) - 1, limited to the int32 range once, on the final
    // result. Limiting Max + Max first and subtracting afterwards would give Max - 1 instead of
    // Max. In the last row the count of -1 becomes 0, and Min - 1 is held at Min.
    const Case cases[] = {
        {10, 10, 19},
        {10, -5, 9},    // no level: ends just before its start
        {0, 10, 9},
        {0, 0, -1},
        {3, 1, 3},
        {Max, Max, Max}, // saturates instead of overflowing
        {Min, 0, Min},
        {Min, -1, Min},
    };
    for (const Case& c : cases) {
        StageConfig stage;
        stage.startLevelIndex = c.start;
        stage.levelCount = c.count;
        EXPECT_EQ(stage.EndLevelIndex(), c.end) << "start " << c.start << " count " << c.count;
    }
}

// ---- SquadLayoutConfig::GetLayout -------------------------------------------------------------

struct LayoutEntry {
    int32_t count;
    // An empty layout has a characterCount but no offsets. The default lets a case write {3} for a
    // usable layout.
    bool empty = false;
};

// Keeps the entries in order and drops none, since expectedIndex in the cases counts positions in
// this same list.
SquadLayoutConfig MakeConfig(const std::vector<LayoutEntry>& entries)
{
    SquadLayoutConfig config;
    for (const LayoutEntry& e : entries) {
        SquadLayout layout;
        layout.characterCount = e.count;
        // One zero offset makes a layout usable whatever its characterCount: {3} is picked below
        // although it holds a single offset.
        if (!e.empty) layout.characterOffsets.assign(1, engine::Vector3{});
        config.layouts.push_back(layout);
    }
    return config;
}

TEST(SquadLayoutTest, GetLayoutPicksPerTheListOrderRules)
{
    constexpr int None = -1;
    struct Case {
        const char* name;
        std::vector<LayoutEntry> entries;
        int32_t count;
        int expectedIndex;
    };
    const LayoutEntry empty1{1, true}, empty2{2, true}, empty5{5, true};
    // The rows follow one walk through the list. Layouts without offsets are skipped, and the
    // first usable one becomes the pick. An exact match returns at once. Otherwise a later layout
    // replaces the pick if its count is not above the requested one and not below the pick's. So
    // {3}, {1} asked for 2 stays at index 0, because 1 fits but is smaller than 3, while {1}, {3},
    // {3} asked for 5 moves on to index 2.
    const Case cases[] = {
        {"exact match wins", {{1}, {3}, {2}}, 2, 2},
        {"largest not above the count", {{1}, {2}, {3}}, 4, 2},
        {"larger first entry is kept over a smaller fit", {{3}, {1}}, 2, 0},
        {"later entry wins an equal size", {{1}, {3}, {3}}, 5, 2},
        {"empty list", {}, 2, None},
        {"nothing fits: first entry", {{4}, {5}}, 2, 0},
        {"zero count: first entry", {{1}, {2}}, 0, 0},
        {"negative count: first entry", {{2}, {1}}, -3, 0},
        {"first exact match returns at once", {{2}, {2}}, 2, 0},
        {"descending list keeps the first", {{3}, {2}, {1}}, 5, 0},
        {"empty entry is passed over", {{1}, empty2, {3}}, 2, 0},
        {"empty first entry, exact match later", {empty1, {3}, {2}}, 2, 2},
        {"empty first entry starts from the first usable", {empty5, {1}, {2}}, 4, 2},
        {"empty first entry, only a larger one", {empty1, {3}}, 2, 1},
        {"every entry empty", {empty1, empty2}, 1, None},
    };
    for (const Case& c : cases) {
        const SquadLayoutConfig config = MakeConfig(c.entries);
        // The result points into config.layouts, so config has to stay alive and unchanged until
        // the checks are done.
        const SquadLayout* got = config.GetLayout(c.count);
        if (c.expectedIndex == None) {
            EXPECT_EQ(got, nullptr) << c.name;
        } else {
            // Compares addresses, not contents: in the row with two layouts of 3, equal contents
            // could not tell index 1 from index 2.
            EXPECT_EQ(got, &config.layouts[static_cast<std::size_t>(c.expectedIndex)]) << c.name;
        }
    }
}

} // namespace
} // namespace game
