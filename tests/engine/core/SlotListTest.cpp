/*
 * Checks SlotList, whose items each store their own index in the member named by the template
 * argument. Removing an item moves the last one into its place, so order is not kept and the moved
 * item's slot must be updated with it. The tests run this on a list of raw pointers and on one
 * that owns its items.
 */
#include "engine/core/SlotList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Item {
    std::string name;
    // NoSlot means the item is in no list. With a single slot, an item can be in only one such
    // list at a time.
    std::size_t slot = NoSlot;
};

using Raw = SlotList<Item*, &Item::slot>;

std::vector<std::string> Names(const Raw& list)
{
    std::vector<std::string> names;
    for (const Item* item : list) names.push_back(item->name);
    return names;
}

// Every listed item's slot is its index: what a later Remove relies on.
void ExpectSlotsMatch(const Raw& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->slot, i) << list[i]->name;
}

TEST(SlotList, RemovingMovesTheLastItemIntoTheGap)
{
    // Removing "a" from a, b, c, d puts d at index 0, giving d, b, c. Removing "d", the last,
    // moves nothing.
    struct Case {
        const char* removed;
        std::vector<std::string> left;
    } cases[] = {
        {"a", {"d", "b", "c"}},
        {"b", {"a", "d", "c"}},
        {"d", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        // Filled completely before addresses are taken: the list points into this vector, which
        // must not grow afterwards.
        std::vector<Item> items{{"a"}, {"b"}, {"c"}, {"d"}};
        Raw list;
        for (Item& item : items) EXPECT_TRUE(list.Add(&item));
        Item& gone = *std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.name == c.removed; });
        EXPECT_EQ(list.Remove(gone), &gone);
        EXPECT_EQ(Names(list), c.left);
        EXPECT_EQ(gone.slot, NoSlot);
        EXPECT_FALSE(list.Contains(gone));
        ExpectSlotsMatch(list);
        // It can join again, at the end.
        EXPECT_TRUE(list.Add(&gone));
        EXPECT_EQ(list.Items().back(), &gone);
        ExpectSlotsMatch(list);
    }
}

TEST(SlotList, AddingTwiceOrRemovingWhatIsNotListedChangesNothing)
{
    Item a{"a"}, b{"b"}, elsewhere{"elsewhere"};
    Raw list, other;
    list.Add(&a);
    list.Add(&b);
    other.Add(&elsewhere); // slot 0, as a's in the first list

    EXPECT_FALSE(list.Add(&a));
    // Slot 0 is a valid index here too, so the slot alone would pick out a; the item found there
    // must also be the one asked for.
    EXPECT_EQ(list.Remove(elsewhere), nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(other.Contains(elsewhere));

    list.Remove(a);
    // The first removal reset a's slot, so the second does not hit b, which now sits at index 0.
    EXPECT_EQ(list.Remove(a), nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b"}));
    ExpectSlotsMatch(list);
}

TEST(SlotList, AnOwningListHandsBackOwnershipAndClearFreesTheRest)
{
    SlotList<std::unique_ptr<Item>, &Item::slot> owned;
    for (const char* name : {"a", "b", "c"}) owned.Add(std::make_unique<Item>(Item{name}));
    // Stays valid through the Remove: the unique_ptr moves, the Item on the heap does not.
    Item& first = *owned[0];
    std::unique_ptr<Item> taken = owned.Remove(first);
    ASSERT_EQ(taken.get(), &first);
    EXPECT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0]->name, "c");
    EXPECT_EQ(owned[0]->slot, 0u);

    owned.Clear(); // the sanitizer proves both are freed
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(taken->slot, NoSlot);
}

} // namespace
