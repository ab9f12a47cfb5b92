/*
 * Tests the in-memory store that holds game content: tables of records keyed by id, and the
 * character catalogue. Records refer to each other by plain pointer, as a weapon does to its
 * projectile, so stored records must keep their addresses while tables grow and when the whole
 * database is moved.
 */
#include "game/core/ContentDatabase.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace game {
namespace {

PlayerData Character(std::string id, int32_t unlockLevel = 1)
{
    PlayerData data;
    data.id = std::move(id);
    data.unlockLevel = unlockLevel;
    return data;
}

TEST(ContentDatabaseTest, RecordTableRefusesEmptyAndTakenIds)
{
    RecordTable<ProjectileConfig> table;
    ProjectileConfig heavy;
    heavy.damage = 25;
    ProjectileConfig* first = table.Add("bullet");
    ASSERT_NE(first, nullptr);
    // The refused record has damage 25 and the stored one the default 10, so an overwrite would
    // show in the last check.
    EXPECT_EQ(table.Add("bullet", heavy), nullptr);
    EXPECT_EQ(table.Add(""), nullptr);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Find("bullet"), first);
    EXPECT_EQ(first->damage, 10) << "a refused add must not overwrite the stored record";
}

TEST(ContentDatabaseTest, RecordTableLooksUpByIdAndPosition)
{
    RecordTable<StageConfig> table;
    StageConfig* one = table.Add("stage_1");
    StageConfig* two = table.Add("stage_2");
    EXPECT_EQ(table.At(0), one);
    EXPECT_EQ(table.At(1), two);
    EXPECT_EQ(table.At(2), nullptr);
    EXPECT_EQ(table.At(-1), nullptr);
    EXPECT_EQ(table.IdAt(1), "stage_2");
    EXPECT_EQ(table.IdAt(2), "");
    EXPECT_EQ(table.IdOf(two), "stage_2");
    EXPECT_EQ(table.IdOf(nullptr), "");
    const StageConfig stranger;
    // The stranger has the same default contents as both stored stages, so the empty answer shows
    // that IdOf goes by address and not by value.
    EXPECT_EQ(table.IdOf(&stranger), "");
    EXPECT_EQ(table.Find("stage_3"), nullptr);
    EXPECT_EQ(std::as_const(table).Find("stage_1"), one);
}

TEST(ContentDatabaseTest, RecordsKeepTheirAddressesAcrossGrowthAndMove)
{
    ContentDatabase db;
    ProjectileConfig* bullet = db.Projectiles().Add("bullet");
    WeaponConfig pistolRecord;
    pistolRecord.projectileConfig = bullet;
    WeaponConfig* pistol = db.Weapons().Add("pistol", pistolRecord);
    db.Characters().characters.push_back(Character("soldier_a"));
    const PlayerConfigs* catalogue = &db.Characters();
    // Enough additions to make a plain contiguous array reallocate, which would leave the pointers
    // taken above dangling.
    for (int i = 0; i < 200; ++i) db.Projectiles().Add("filler_" + std::to_string(i));

    ContentDatabase moved = std::move(db);
    EXPECT_EQ(moved.Projectiles().Find("bullet"), bullet);
    EXPECT_EQ(moved.Weapons().Find("pistol"), pistol);
    EXPECT_EQ(moved.Weapons().Find("pistol")->projectileConfig, bullet);
    EXPECT_EQ(&moved.Characters(), catalogue);
}

TEST(ContentDatabaseTest, FindCharacterSearchesTheCatalogue)
{
    ContentDatabase db;
    db.Characters().characters = {Character("soldier_a"), Character("sniper", 5)};
    const PlayerData* sniper = db.FindCharacter("sniper");
    ASSERT_NE(sniper, nullptr);
    EXPECT_EQ(sniper->unlockLevel, 5);
    // Ids are matched with regard to case.
    EXPECT_EQ(db.FindCharacter("Sniper"), nullptr);
    EXPECT_EQ(db.FindCharacter(""), nullptr);
}

} // namespace
} // namespace game
