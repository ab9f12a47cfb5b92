/*
 * Checks the coin wallet at three places at once: the balance it reports, the value stored in the
 * preferences and the notices it sends out. Each test stores a balance first, then creates the
 * wallet, which reads it during creation, and then adds or spends coins. A recorder placed in the
 * world before the wallet collects the notices in order. A second reader of the preferences file
 * tells saved changes from those held only in memory.
 */
#include "game/core/EconomyManager.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "HubRecorder.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/GlobalConstants.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using Notices = std::vector<std::string>;

class EconomyManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Created before any wallet, so that the notice sent while a wallet loads is recorded too.
        recorder = &world->CreateObject("Recorder").AddComponent<testkit::HubRecorder>();
    }

    // A wallet whose fields are set before its creation runs, as the scene data would set them.
    EconomyManager& CreateWallet(int32_t startingCoins = 0)
    {
        EconomyManager* wallet = nullptr;
        // The callback fills the local pointer, so it has to run before CreateObject returns.
        // Setting the field after that call would be too late for the load.
        world->CreateObject("Economy", nullptr, [&](engine::GameObject& o) {
            wallet = &o.AddComponent<EconomyManager>();
            wallet->startingCoins = startingCoins;
        });
        return *wallet;
    }

    // Changes the value in memory without saving it, so SavedCoins() still reports the key as
    // absent until the wallet itself writes.
    static void StoreCoins(int32_t coins) { engine::Prefs::Default().SetInt(GlobalConstants::PrefsCoins, coins); }

    // What the file on disk holds: proves that a change was saved, not only set in memory.
    int32_t SavedCoins(int32_t absent = -999) const
    {
        // A separate Prefs object reads the file afresh. The default -999 is a balance no test
        // expects, so it can only mean that the key is not there.
        engine::Prefs saved(dataFolder / "prefs.json");
        return saved.GetInt(GlobalConstants::PrefsCoins, absent);
    }

    testkit::HubRecorder* recorder = nullptr;
};

TEST_F(EconomyManagerTest, LoadReadsTheStoredBalanceAndAnnouncesIt)
{
    StoreCoins(120);
    EconomyManager& wallet = CreateWallet(50);
    EXPECT_EQ(wallet.Coins(), 120);
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(120)"}));
}

TEST_F(EconomyManagerTest, APlayerWithoutAStoredBalanceStartsWithTheStartingCoins)
{
    EconomyManager& wallet = CreateWallet(50);
    EXPECT_EQ(wallet.Coins(), 50);
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(50)"}));
    EXPECT_FALSE(engine::Prefs::Default().HasKey(GlobalConstants::PrefsCoins)) << "nothing is written at load";
}

TEST_F(EconomyManagerTest, AStoredNegativeBalanceIsReadAsZeroAndWrittenBackOnlyWithTheNextChange)
{
    StoreCoins(-7);
    EconomyManager& wallet = CreateWallet(50);
    // A negative balance still counts as stored, so the 50 starting coins are not given.
    EXPECT_EQ(wallet.Coins(), 0);
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(0)"}));
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCoins), -7);

    wallet.AddCoins(5);
    // The sum starts from the corrected balance: 0 + 5 = 5, not -7 + 5 = -2.
    EXPECT_EQ(wallet.Coins(), 5);
    EXPECT_EQ(SavedCoins(), 5);
}

TEST_F(EconomyManagerTest, AddingStoresSavesAndAnnouncesTheNewBalance)
{
    StoreCoins(40);
    EconomyManager& wallet = CreateWallet();
    // Drops the notice of the load, leaving only those caused by the calls below.
    recorder->Clear();
    wallet.AddCoins(25);
    wallet.AddCoins(10);
    EXPECT_EQ(wallet.Coins(), 75);
    EXPECT_EQ(SavedCoins(), 75);
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(65)", "CurrencyChanged(75)"}));
}

TEST_F(EconomyManagerTest, AddingNothingOrANegativeAmountChangesNothing)
{
    StoreCoins(40);
    EconomyManager& wallet = CreateWallet();
    recorder->Clear();
    for (const int32_t amount : {0, -5, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(amount);
        wallet.AddCoins(amount);
        EXPECT_EQ(wallet.Coins(), 40);
    }
    EXPECT_TRUE(recorder->notices.empty());
    EXPECT_EQ(SavedCoins(), -999) << "no change is written";
}

TEST_F(EconomyManagerTest, AddingPastTheInt32MaximumSaturatesInsteadOfWrapping)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    StoreCoins(10);
    EconomyManager& wallet = CreateWallet();
    recorder->Clear();
    wallet.AddCoins(Max);
    EXPECT_EQ(wallet.Coins(), Max);
    wallet.AddCoins(1);
    EXPECT_EQ(wallet.Coins(), Max);
    EXPECT_EQ(SavedCoins(), Max);
    // The second addition leaves the balance at the maximum and is still announced, so listeners
    // can receive the same value twice.
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(2147483647)", "CurrencyChanged(2147483647)"}));
    EXPECT_TRUE(wallet.TrySpendCoins(Max));
    EXPECT_EQ(wallet.Coins(), 0);
}

TEST_F(EconomyManagerTest, SpendingPaysOnlyWhatTheBalanceCovers)
{
    StoreCoins(30);
    EconomyManager& wallet = CreateWallet();
    recorder->Clear();

    // An amount of zero or less succeeds without a payment; a negative one must not add coins.
    EXPECT_TRUE(wallet.TrySpendCoins(0)) << "nothing to pay";
    EXPECT_TRUE(wallet.TrySpendCoins(-4));
    EXPECT_FALSE(wallet.TrySpendCoins(31)) << "one coin short";
    EXPECT_EQ(wallet.Coins(), 30);
    EXPECT_TRUE(recorder->notices.empty());
    EXPECT_EQ(SavedCoins(), -999) << "no change is written";

    // Pays 12 of 30, which leaves 18, and the next call takes exactly those 18.
    EXPECT_TRUE(wallet.TrySpendCoins(12));
    EXPECT_EQ(wallet.Coins(), 18);
    EXPECT_TRUE(wallet.TrySpendCoins(18)) << "the whole balance";
    EXPECT_EQ(wallet.Coins(), 0);
    EXPECT_EQ(SavedCoins(), 0);
    EXPECT_EQ(recorder->notices, (Notices{"CurrencyChanged(18)", "CurrencyChanged(0)"}));
}

TEST_F(EconomyManagerTest, TheBalanceSurvivesARestart)
{
    CreateWallet(0).AddCoins(250);
    // The first world goes before the preferences are reopened, so the second wallet can only
    // learn the balance from the file. Its 5 starting coins would show up if the 250 had not been
    // saved.
    world.reset();
    engine::Prefs::SetDefaultFile(dataFolder / "prefs.json"); // drops what was only in memory
    world = std::make_unique<engine::World>();
    EXPECT_EQ(CreateWallet(5).Coins(), 250);
}

} // namespace
} // namespace game
