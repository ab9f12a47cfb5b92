/*
 * Drives the squad selection panel through its cards' buttons and through direct roster calls,
 * then checks which container each card sits in and what it shows. The fixture registers a card
 * template, fills the catalogue with four characters and counts UI clicks. Build must run before a
 * test touches the panel: it stores the coins, creates the wallet and the roster, wires the panel
 * and hands it the roster, which draws the cards at once, without a frame. From there a button
 * press reaches the roster, and the panel redraws from the roster's change. Tests read the result
 * back through CardsIn and Look.
 */
#include "game/screens/PlayerSelectionUIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/EconomyManager.h"
#include "game/screens/PlayerCardUI.h"
#include "game/squad/SquadFixture.h"

namespace game {
namespace {

using testkit::Names;

// The key ties SetUp's registration to Build's lookup, and TearDown unregisters the same one so
// the template does not leak into later tests.
const engine::AssetKey CardKey{"test/squad-card"};

// Gives each reference of the card its own child object, so Look can tell from a child's active
// state which parts the card has switched on or off.
void BuildTestCard(engine::GameObject& root)
{
    engine::World& w = root.world();
    root.AddComponent<engine::RectTransform>();
    auto& card = root.AddComponent<PlayerCardUI>();
    auto child = [&](const char* name) -> engine::GameObject& { return w.CreateObject(name, &root.transform()); };
    card.playerImage = &child("Icon").AddComponent<engine::Image>();
    card.nameText = &child("Name").AddComponent<engine::Text>();
    card.currencyText = &child("Price").AddComponent<engine::Text>();
    card.unlockLevelText = &child("UnlockLevel").AddComponent<engine::Text>();
    card.lockImage = &child("Lock");
    card.addButton = &child("Add").AddComponent<engine::Button>();
    card.removeButton = &child("Remove").AddComponent<engine::Button>();
    card.buyButton = &child("Buy").AddComponent<engine::Button>();
    card.inSquadRoot = &child("InSquad");
    card.unlockedRoot = &child("Unlocked");
    card.lockedRoot = &child("LockedDecoration");
}

// What a card shows, as a player reads it.
struct CardLook {
    // The order of these fields matters: the tests fill them by position, so a field inserted in
    // the middle would shift the meaning of each expected row after it.
    bool lock, add, remove, buy, inSquad, unlocked, locked;
    std::string price, unlockLevel;
    bool operator==(const CardLook&) const = default;
};

// Lets gtest print a readable row when two looks differ. The three roots come out as digits in the
// order squad, owned, locked, so "roots 100" is a card in the squad.
std::ostream& operator<<(std::ostream& out, const CardLook& c)
{
    return out << "lock " << c.lock << " add " << c.add << " remove " << c.remove << " buy " << c.buy << " roots "
               << c.inSquad << c.unlocked << c.locked << " price '" << c.price << "' level '" << c.unlockLevel << "'";
}

class PlayerSelectionUIManagerTest : public testkit::SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        engine::TemplateLibrary::Register(CardKey, &BuildTestCard);
        EventManager::OnUiButtonClicked.Add<&PlayerSelectionUIManagerTest::Clicked>(this);
        // The order of these calls is the catalogue order that the container checks rely on. Alex
        // and bea start in the squad.
        AddCharacter("alex");
        AddCharacter("bea");
        AddCharacter("eve", 5, 0);   // unlocked by level 5 only
        AddCharacter("dex", 1, 300); // for sale
    }
    void TearDown() override
    {
        EventManager::OnUiButtonClicked.Remove<&PlayerSelectionUIManagerTest::Clicked>(this);
        engine::TemplateLibrary::Unregister(CardKey);
        SquadFixture::TearDown();
    }

    // The coins are stored before the wallet is created, so that the wallet comes up with them.
    // The three containers and the template must be set before Initialize, because that call
    // already makes the cards.
    void Build(int32_t coins = 0)
    {
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsCoins, coins);
        world->CreateObject("Wallet").AddComponent<EconomyManager>();
        roster = CreateRoster();
        world->CreateObject("Panel", nullptr, [&](engine::GameObject& o) {
            panel = &o.AddComponent<PlayerSelectionUIManager>();
            for (engine::Ref<engine::RectTransform>* slot :
                 {&panel->squadContainer, &panel->unlockedContainer, &panel->lockedContainer})
                *slot = &world->CreateObject("Container", &o.transform()).AddComponent<engine::RectTransform>();
            panel->cardPrefab = engine::TemplateLibrary::Find(CardKey);
        });
        panel->Initialize(roster.squad);
    }

    PlayerCardUI& Card(const std::string& id) const
    {
        PlayerCardUI* card = panel->CardFor(id);
        EXPECT_NE(card, nullptr) << id;
        return *card;
    }
    // Reads the card's live objects into one comparable value. Buy counts as true only when the
    // button is both shown and interactable, and a hidden label reads as an empty text whatever
    // string it still holds.
    CardLook Look(const std::string& id) const
    {
        const PlayerCardUI& c = Card(id);
        const auto shown = [](const auto& ref) { return ref.Get() != nullptr && ref->gameObject().ActiveSelf(); };
        return {c.lockImage->ActiveSelf(), shown(c.addButton), shown(c.removeButton),
                shown(c.buyButton) && c.buyButton->interactable, c.inSquadRoot->ActiveSelf(),
                c.unlockedRoot->ActiveSelf(), c.lockedRoot->ActiveSelf(),
                shown(c.currencyText) ? c.currencyText->text : "", shown(c.unlockLevelText) ? c.unlockLevelText->text : ""};
    }
    // The ids of the shown cards under a container, in child order.
    static Names CardsIn(const engine::Ref<engine::RectTransform>& container)
    {
        Names ids;
        // Inactive children are skipped, so a card that the panel keeps but hides does not count
        // as being in the container.
        for (const engine::Transform* child : container->transform().Children())
            if (const auto* card = child->gameObject().GetComponent<PlayerCardUI>(); card && child->gameObject().ActiveSelf())
                ids.push_back(card->PlayerId());
        return ids;
    }

    testkit::Roster roster;
    PlayerSelectionUIManager* panel = nullptr;
    int clicks = 0;

private:
    void Clicked() { ++clicks; }
};

TEST_F(PlayerSelectionUIManagerTest, CardsAreSortedIntoTheSquadTheOwnedAndTheLocked)
{
    Build();
    EXPECT_EQ(CardsIn(panel->squadContainer), (Names{"alex", "bea"}));
    EXPECT_TRUE(CardsIn(panel->unlockedContainer).empty());
    EXPECT_EQ(CardsIn(panel->lockedContainer), (Names{"eve", "dex"})) << "catalogue order";

    //                           lock   add    remove buy    squad  owned  locked price  level
    EXPECT_EQ(Look("alex"), (CardLook{false, false, true, false, true, false, false, "", ""})) << "two selected: both removable";
    EXPECT_EQ(Look("eve"), (CardLook{true, false, false, false, false, false, false, "", "Unlock at Lv 5"}))
        << "no price: only the lock and the level that unlocks it";
    // Build ran with no coins and the buy button is live all the same: the price is checked when
    // the button is pressed, not when the card is drawn.
    EXPECT_EQ(Look("dex"), (CardLook{true, false, false, true, false, false, true, "300", ""}))
        << "level 1 with a price: no unlock label";
    EXPECT_EQ(Card("bea").nameText->text, "bea");
}

TEST_F(PlayerSelectionUIManagerTest, RemovingAndAddingMoveCardsAndTheLastOneCannotBeRemoved)
{
    Build();
    Card("bea").removeButton->Press();
    EXPECT_EQ(CardsIn(panel->squadContainer), (Names{"alex"}));
    EXPECT_EQ(CardsIn(panel->unlockedContainer), (Names{"bea"}));
    EXPECT_EQ(Look("alex"), (CardLook{false, false, false, false, true, false, false, "", ""})) << "the last one stays";
    EXPECT_EQ(Look("bea"), (CardLook{false, true, false, false, false, true, false, "", ""}));

    Card("bea").addButton->Press();
    EXPECT_EQ(CardsIn(panel->squadContainer), (Names{"alex", "bea"}));
    // One click for the removal and one for the add.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Stored(PlayerSquadManager::SelectionKey), "alex,bea");
}

TEST_F(PlayerSelectionUIManagerTest, BuyingMovesTheCardToTheOwnedSectionAndARefusedBuyChangesNothing)
{
    Build(250);
    PlayerCardUI& dex = Card("dex");
    // The wallet holds 250 and dex costs 300, so the roster refuses and both the card and the
    // coins stay as they were.
    dex.buyButton->Press();
    EXPECT_EQ(clicks, 1) << "the click sounds even when the roster refuses";
    EXPECT_EQ(CardsIn(panel->lockedContainer), (Names{"eve", "dex"}));
    EXPECT_EQ(EconomyManager::Instance()->Coins(), 250);

    // 250 + 50 makes exactly the price of 300, so the purchase goes through and leaves 0. A
    // balance equal to the price is enough.
    EconomyManager::Instance()->AddCoins(50);
    dex.buyButton->Press();
    EXPECT_EQ(EconomyManager::Instance()->Coins(), 0);
    EXPECT_EQ(CardsIn(panel->unlockedContainer), (Names{"dex"}));
    EXPECT_EQ(&Card("dex"), &dex) << "the same card, moved";
    EXPECT_EQ(Look("dex"), (CardLook{false, true, false, false, false, true, false, "", ""}));
    EXPECT_EQ(StoredOnDisk(GlobalConstants::PrefsUnlockedPlayerIds), "alex,bea,dex");

    dex.addButton->Press();
    EXPECT_EQ(CardsIn(panel->squadContainer), (Names{"alex", "bea", "dex"}));
    EXPECT_EQ(Look("alex").remove, true);
}

TEST_F(PlayerSelectionUIManagerTest, AFullSquadRefusesAnAddAndTheCardStaysWithItsClick)
{
    AddCharacter("cole");
    Build();
    Card("cole").addButton->Press(); // alex, bea, cole: full
    ASSERT_EQ(CardsIn(panel->squadContainer), (Names{"alex", "bea", "cole"}));
    // Eve needs level 5 and dex level 1, so both become owned. Dex has a price, yet this way costs
    // nothing.
    roster.unlock->UnlockByLevel(5); // a win of level 5 unlocks everyone up to it
    ASSERT_EQ(CardsIn(panel->unlockedContainer), (Names{"eve", "dex"})) << "an unlock redraws the panel";
    // Three are selected already, so this add is refused. The count of 2 below is cole's add plus
    // this one.
    Card("eve").addButton->Press();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(CardsIn(panel->unlockedContainer), (Names{"eve", "dex"}));
}

TEST_F(PlayerSelectionUIManagerTest, TheHiddenPanelFollowsTheRosterAndShowsItWhenOpened)
{
    Build();
    panel->Hide();
    EXPECT_FALSE(panel->gameObject().ActiveSelf());
    // The roster changes while the panel is inactive, so bea's card has to be in the owned
    // container by the time Show returns, without a frame in between.
    roster.squad->RemoveFromSquad("bea");
    panel->Show();
    EXPECT_TRUE(panel->gameObject().ActiveSelf());
    EXPECT_EQ(CardsIn(panel->unlockedContainer), (Names{"bea"}));
}

TEST_F(PlayerSelectionUIManagerTest, ACharacterGoneFromTheCatalogueKeepsItsCardHidden)
{
    Build();
    PlayerCardUI* eve = &Card("eve");
    // Index 2 is eve, after alex and bea; dex moves from 3 to 2. Erasing from the vector tells
    // nobody, so the test calls Refresh itself.
    catalogue.characters.erase(catalogue.characters.begin() + 2); // entries after it move, none is pointed at
    panel->Refresh();
    EXPECT_EQ(panel->CardFor("eve"), eve) << "not destroyed";
    EXPECT_FALSE(eve->gameObject().ActiveSelf());
    EXPECT_EQ(CardsIn(panel->lockedContainer), (Names{"dex"}));
}

TEST_F(PlayerSelectionUIManagerTest, WithoutARosterOrACardTemplateNothingIsDrawn)
{
    Build();
    // Counts all children, hidden ones too, so the last check would notice a card that was made or
    // moved even if it was not shown.
    const std::size_t cards = panel->squadContainer->transform().Children().size();
    panel->Initialize(nullptr);
    panel->Refresh();
    Card("alex").removeButton->Press(); // its card is still there, but asks nobody
    EXPECT_EQ(CardsIn(panel->squadContainer), (Names{"alex", "bea"}));

    panel->Initialize(roster.squad);
    panel->cardPrefab = {};
    // The roster does drop bea, but with no template the redraw leaves her card in the squad
    // container, so the count stays the same.
    roster.squad->RemoveFromSquad("bea");
    EXPECT_EQ(panel->squadContainer->transform().Children().size(), cards) << "no card made, none moved";
}

TEST_F(PlayerSelectionUIManagerTest, ADestroyedPanelLeavesNoHandlerOnTheRoster)
{
    Build();
    world->Destroy(panel->gameObject());
    // A frame runs before the roster changes, so that a destruction put off to the frame's end is
    // complete by then.
    Step();
    roster.squad->RemoveFromSquad("bea"); // would redraw a destroyed panel
    SUCCEED();
}

} // namespace
} // namespace game
