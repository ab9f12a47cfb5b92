/*
 * Exercises which characters the unlock component counts as unlocked, how that set reaches the
 * preference store, and when listeners hear of a rebuilt list. The order of setup matters: a test
 * fills the catalogue and, if needed, the store before it creates the component, because stored
 * ids are read once and the starters are worked out when the catalogue is handed over. From there
 * a won level or a purchase adds ids. The outcome is read back through the component, the values
 * in memory and the file on disk, so a change that was never saved shows up as well.
 */
#include "game/squad/PlayerUnlockManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SquadFixture.h"
#include "engine/platform/Prefs.h"
#include "game/core/EconomyManager.h"
#include "game/core/LevelProgressionManager.h"

namespace game {
namespace {

using testkit::Names;

// Counts the rebuild notices of one unlock component and keeps the last list, by id.
struct UnlockNotices {
    PlayerUnlockManager* source;
    int count = 0;
    Names last;
    explicit UnlockNotices(PlayerUnlockManager& s) : source(&s)
    {
        source->OnUnlockedPlayersChanged.Add<&UnlockNotices::Heard>(this);
    }
    ~UnlockNotices()
    {
        // The component may be destroyed before the recorder, and its event goes with it, so the
        // handler is withdrawn only while the source is alive.
        if (engine::IsAlive(source)) source->OnUnlockedPlayersChanged.Remove<&UnlockNotices::Heard>(this);
    }
    // The handler is bound to this object's address: a copy would hear nothing itself, yet its
    // destructor would run the removal too.
    UnlockNotices(const UnlockNotices&) = delete;
    UnlockNotices& operator=(const UnlockNotices&) = delete;
    void Heard(const PlayerList& list)
    {
        ++count;
        // Each notice replaces the former list, and ids are copied instead of pointers, so the
        // record does not depend on the catalogue entries staying in place.
        last.clear();
        for (const PlayerData* p : list) last.push_back(p->id);
    }
};

class PlayerUnlockManagerTest : public testkit::SquadFixture {
protected:
    // An enabled unlock component that has read the store; the catalogue is handed over afterwards.
    PlayerUnlockManager& CreateUnlock(bool withCatalogue = true)
    {
        auto& unlock = world->CreateObject("Unlocks").AddComponent<PlayerUnlockManager>();
        if (withCatalogue) unlock.SetPlayerConfigs(&catalogue);
        return unlock;
    }

    EconomyManager& CreateWallet(int32_t coins)
    {
        EconomyManager* wallet = nullptr;
        // The callback runs inside CreateObject, so the pointer is filled by the time it is
        // dereferenced below, and the starting coins are set before the creation returns.
        world->CreateObject("Economy", nullptr, [&](engine::GameObject& o) {
            wallet = &o.AddComponent<EconomyManager>();
            wallet->startingCoins = coins;
        });
        return *wallet;
    }

    // Has to run before CreateUnlock to have an effect, since the component does not look at the
    // store again later.
    static void StoreUnlocked(const std::string& value)
    {
        engine::Prefs::Default().SetString(GlobalConstants::PrefsUnlockedPlayerIds, value);
    }
};

TEST_F(PlayerUnlockManagerTest, StartersAreUnlockedAndStoredInCatalogueOrder)
{
    AddCharacter("a");
    AddCharacter("b");
    AddCharacter("shop", 1, 500); // level 1 but for sale: not a starter
    AddCharacter("later", 3, 0);
    AddCharacter("c", 0, 0); // level 0 and free counts as a starter
    PlayerUnlockManager& unlock = CreateUnlock();

    // The handover alone saves the starters: no level was won and nothing was bought up to here.
    EXPECT_EQ(StoredOnDisk(PlayerUnlockManager::UnlockedKey), "a,b,c");
    EXPECT_EQ(IdsOf(unlock.UnlockedPlayers()), (Names{"a", "b", "c"}));
    EXPECT_TRUE(unlock.IsUnlocked("a"));
    EXPECT_FALSE(unlock.IsUnlocked("shop"));
    EXPECT_FALSE(unlock.IsUnlocked("later"));
    EXPECT_FALSE(unlock.IsUnlocked(""));
}

TEST_F(PlayerUnlockManagerTest, StoredIdsAreTrimmedReadOnceAndListedInCatalogueOrder)
{
    // Level 5 keeps these three from being starters, so their unlocks can only come from the
    // stored text.
    AddCharacter("a", 5);
    AddCharacter("b", 5);
    AddCharacter("ghost", 5, 0, /*withTemplate=*/false);
    StoreUnlocked(" b , a ,, ghost,\tunknown ");
    PlayerUnlockManager& unlock = CreateUnlock();

    EXPECT_TRUE(unlock.IsUnlocked("a"));
    EXPECT_TRUE(unlock.IsUnlocked("b"));
    EXPECT_TRUE(unlock.IsUnlocked("unknown")); // kept as stored, though no character has it
    // Unlocked but without a template: not offered as an unlocked character.
    EXPECT_TRUE(unlock.IsUnlocked("ghost"));
    EXPECT_EQ(IdsOf(unlock.UnlockedPlayers()), (Names{"a", "b"}));
    // Nothing new was unlocked, so the stored text is left as it was.
    EXPECT_EQ(Stored(PlayerUnlockManager::UnlockedKey), " b , a ,, ghost,\tunknown ");

    // Read once: a later change of the store is not picked up by the next unlock.
    StoreUnlocked("zzz");
    // The component was given the catalogue's address, so an entry appended after the handover
    // still takes part in the next unlock.
    AddCharacter("late", 2);
    EXPECT_TRUE(unlock.UnlockByLevel(2));
    EXPECT_FALSE(unlock.IsUnlocked("zzz"));
    // The first real unlock rewrites the whole text: ids in their stored order, trimmed and
    // without the empty entry, then the new one. Level 2 is below the 5 of the others, so only
    // "late" is added.
    EXPECT_EQ(StoredOnDisk(PlayerUnlockManager::UnlockedKey), "b,a,ghost,unknown,late");
}

TEST_F(PlayerUnlockManagerTest, WinningALevelUnlocksEveryCharacterUpToItWhateverItsCost)
{
    AddCharacter("starter");
    AddCharacter("two", 2, 0);
    AddCharacter("threeForSale", 3, 800);
    AddCharacter("four", 4, 0);
    AddCharacter("shopOnly", 0, 500); // level 0 with a price: only coins unlock it
    PlayerUnlockManager& unlock = CreateUnlock();
    // Subscribed after the handover, so the rebuild for the starters is not part of the count.
    UnlockNotices heard(unlock);

    // Levels of 0 and below are refused outright, even though the catalogue holds a character with
    // level 0.
    EXPECT_FALSE(unlock.UnlockByLevel(0));
    EXPECT_FALSE(unlock.UnlockByLevel(-3));
    EXPECT_TRUE(unlock.UnlockByLevel(3));
    EXPECT_EQ(IdsOf(unlock.UnlockedPlayers()), (Names{"starter", "two", "threeForSale"}));
    EXPECT_EQ(StoredOnDisk(PlayerUnlockManager::UnlockedKey), "starter,two,threeForSale");
    // Two characters were added by that one call, but the list is rebuilt and announced once for
    // the call, not once per character.
    EXPECT_EQ(heard.count, 1);

    EXPECT_FALSE(unlock.UnlockByLevel(3)); // nothing new: no store, no rebuild
    EXPECT_EQ(heard.count, 1);
    // Level 1000 reaches "four", so the call succeeds, while "shopOnly" stays locked: its level 0
    // lies below the range that winning covers, however high the level.
    EXPECT_TRUE(unlock.UnlockByLevel(1000));
    EXPECT_FALSE(unlock.IsUnlocked("shopOnly"));
}

TEST_F(PlayerUnlockManagerTest, UnlockByLevelWithoutCatalogueUnlocksNothing)
{
    PlayerUnlockManager& unlock = CreateUnlock(/*withCatalogue=*/false);
    EXPECT_FALSE(unlock.UnlockByLevel(5));
    // The key is absent, not empty, which shows that nothing was written at all.
    EXPECT_EQ(Stored(PlayerUnlockManager::UnlockedKey), "<absent>");
}

TEST_F(PlayerUnlockManagerTest, AWonLevelUnlocksByTheProgressionsLevelNumber)
{
    struct Case {
        const char* name;
        bool withRoot;
        bool withProgression;
        Names unlocked;
    };
    const Case cases[] = {
        {"no gameplay root: level 1", false, false, {"starter", "levelOneForSale"}},
        {"root without progression: level 1", true, false, {"starter", "levelOneForSale"}},
        {"index 2 names level 3", true, true, {"starter", "levelOneForSale", "three"}},
    };
    AddCharacter("starter");
    // Its price keeps it from being a starter, so finding it unlocked proves that level 1 was
    // really applied and that the result is not just the starter set.
    AddCharacter("levelOneForSale", 1, 300);
    AddCharacter("three", 3, 0);
    AddCharacter("four", 4, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        // Written after FreshWorld, which empties the store. The index is 2 in every case, so the
        // first two also show that without a progression the stored index is not used: they still
        // unlock level 1 only.
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsCurrentLevel, 2);
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsHighestLevelUnlocked, 2);
        if (c.withRoot) {
            GameManager& root = SceneRoot();
            if (c.withProgression) {
                world->CreateObject("Progression", nullptr, [&](engine::GameObject& o) {
                    auto& progression = o.AddComponent<LevelProgressionManager>();
                    // Five entries put index 2 inside the list; the level number is the index plus
                    // one, so "three" unlocks and "four" does not.
                    progression.levelConfigs.assign(5, nullptr);
                    progression.autoStartOnGameStart = false;
                    root.levelProgression = &progression;
                });
            }
        }
        PlayerUnlockManager& unlock = CreateUnlock();
        // The component must exist by now, as it learns of the win from this notice, which itself
        // carries no level number.
        EventManager::TriggerLevelCompleted();
        Names unlocked;
        for (const PlayerData& p : catalogue.characters)
            if (unlock.IsUnlocked(p.id)) unlocked.push_back(p.id);
        EXPECT_EQ(unlocked, c.unlocked);
    }
}

TEST_F(PlayerUnlockManagerTest, APurchaseThatCannotGoThroughTouchesNeitherCoinsNorUnlocks)
{
    // The catalogue belongs to the fixture and survives FreshWorld, so it is filled once for all
    // cases.
    AddCharacter("starter");
    AddCharacter("free", 4, 0); // locked, but nothing to pay: cannot be bought
    AddCharacter("pricey", 9, 500);
    struct Case {
        const char* name;
        std::string id;
        int32_t coins;
        bool withWallet;
    };
    // Each row fails for one reason. The 499 coins are one short of the price of 500, and in the
    // last row the coins are unused because no wallet is made.
    const Case cases[] = {
        {"empty id", "", 1000, true},
        {"unknown id", "nobody", 1000, true},
        {"already unlocked", "starter", 1000, true},
        {"cost 0", "free", 1000, true},
        {"too few coins", "pricey", 499, true},
        {"no wallet", "pricey", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        EconomyManager* wallet = c.withWallet ? &CreateWallet(c.coins) : nullptr;
        PlayerUnlockManager& unlock = CreateUnlock();
        UnlockNotices heard(unlock);

        EXPECT_FALSE(unlock.TryPurchaseCharacter(c.id));
        if (wallet != nullptr) {
            EXPECT_EQ(wallet->Coins(), c.coins);
        }
        // This is the text saved at the handover; a refused purchase must leave it as it is.
        EXPECT_EQ(Stored(GlobalConstants::PrefsUnlockedPlayerIds), "starter");
        EXPECT_FALSE(unlock.IsUnlocked("pricey"));
        EXPECT_FALSE(unlock.IsUnlocked("free"));
        EXPECT_EQ(heard.count, 0);
    }
}

TEST_F(PlayerUnlockManagerTest, APurchasePaysUnlocksStoresAndRebuilds)
{
    AddCharacter("starter");
    AddCharacter("pricey", 9, 500);
    EconomyManager& wallet = CreateWallet(700);
    PlayerUnlockManager& unlock = CreateUnlock();
    UnlockNotices heard(unlock);

    EXPECT_TRUE(unlock.TryPurchaseCharacter("pricey"));
    // 700 coins less the price of 500. The refused second purchase further down must leave the
    // same 200, so a character is never paid for twice.
    EXPECT_EQ(wallet.Coins(), 200);
    EXPECT_TRUE(unlock.IsUnlocked("pricey"));
    EXPECT_EQ(StoredOnDisk(PlayerUnlockManager::UnlockedKey), "starter,pricey");
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.last, (Names{"starter", "pricey"}));
    EXPECT_FALSE(unlock.TryPurchaseCharacter("pricey")); // already owned
    EXPECT_EQ(wallet.Coins(), 200);
}

TEST_F(PlayerUnlockManagerTest, EveryRebuildIsAnnouncedEvenWhenNothingChanged)
{
    AddCharacter("a");
    PlayerConfigs other;
    // A copy of the entry: same id, different address, so the two catalogues differ although their
    // lists read the same.
    other.characters.push_back(catalogue.characters.front());
    PlayerUnlockManager& unlock = CreateUnlock(/*withCatalogue=*/false);
    // Subscribed before any catalogue is set, so the first handover counts as notice 1.
    UnlockNotices heard(unlock);

    unlock.SetPlayerConfigs(&catalogue);
    EXPECT_EQ(heard.count, 1);
    unlock.SetPlayerConfigs(&catalogue); // the catalogue already held: nothing
    EXPECT_EQ(heard.count, 1);
    unlock.SetPlayerConfigs(&other); // a new catalogue with the same character
    EXPECT_EQ(heard.count, 2);
    unlock.SetEnabled(false);
    unlock.SetEnabled(true); // enabling rebuilds
    EXPECT_EQ(heard.count, 3);
    EXPECT_EQ(heard.last, (Names{"a"}));
    unlock.SetPlayerConfigs(nullptr); // no catalogue: announced with an empty list
    EXPECT_EQ(heard.count, 4);
    EXPECT_TRUE(heard.last.empty());
    EXPECT_TRUE(unlock.IsUnlocked("a")); // nothing is ever locked again
}

} // namespace
} // namespace game
