#include "PhysicsTestSupport.h"

#include "engine/physics/ContactList.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

class ContactOrder : public physics_test::PhysicsFixture {};

// Notices go in the order of the colliders' registration, whatever the order in which the
// broadphase meets the pairs (here the reverse of it: the later colliders sit at lower x, in
// earlier cells) and whatever the order in which contacts began in earlier steps.
TEST_F(ContactOrder, EntersAndExitsOfAStepGoInRegistrationOrder)
{
    Trigger("g1", {30, 0, 0});
    Trigger("g2", {20, 0, 0});
    Trigger("g3", {10, 0, 0});
    GameObject& b1 = Mover("b1", {100, 0, 0});
    GameObject& b2 = Mover("b2", {100, 0, 0});
    Frames();
    ASSERT_TRUE(log.empty());

    // b2 meets g1 a step before the rest, so that contact is older than the others.
    b2.transform().localPosition = {30, 0, 0};
    Frames();
    ASSERT_EQ(log, (Lines{"g1 enter b2", "b2 enter g1"}));
    log.clear();

    // b1 on g3, and a second gate under b2: three new contacts in one step, one that goes on.
    b1.transform().localPosition = {10, 0, 0};
    world->FindObject("g2")->transform().localPosition = {30, 0, 0.5f};
    Frames();
    EXPECT_EQ(log, (Lines{"g2 enter b2", "b2 enter g2", "g3 enter b1", "b1 enter g3"}));

    // All end in one step: exits in the same order, the oldest contact among them.
    log.clear();
    b1.transform().localPosition = {100, 0, 0};
    b2.transform().localPosition = {100, 0, 50};
    Frames();
    EXPECT_EQ(log, (Lines{"g1 exit b2", "b2 exit g1", "g2 exit b2", "b2 exit g2", "g3 exit b1", "b1 exit g3"}));
    EXPECT_EQ(Physics().ContactCount(), 0u);
}

TEST_F(ContactOrder, AContactThatGoesOnIsHeardOnceWhileOthersComeAndGo)
{
    Trigger("gate", {0, 0, 0}, 2.0f);
    Mover("stayer", {0, 0, 0});
    // Crosses the gate at 8 units a second: touches it for the frames its sphere overlaps.
    Mover("passer", {-3, 0, 0}, {8, 0, 0});
    Frames(60);
    EXPECT_EQ(Count("gate enter stayer"), 1);
    EXPECT_EQ(Count("gate exit stayer"), 0);
    EXPECT_EQ(Count("gate enter passer"), 1);
    EXPECT_EQ(Count("gate exit passer"), 1);
    EXPECT_EQ(Physics().ContactCount(), 1u);
}

// While the game is paused nothing steps, yet colliders may be switched off and on many times; the
// order of registration is still what orders the notices once it resumes.
TEST_F(ContactOrder, RegistrationOrderHoldsAfterManyReregistrationsWhilePaused)
{
    Trigger("gate", {0, 0, 0}, 2.0f);
    GameObject& early = Mover("early", {100, 0, 0});
    GameObject& late = Mover("late", {100, 0, 0});
    Frames();
    world->time().timeScale = 0;
    // Each switch re-registers: "late" last of all, then "early" after it.
    for (int i = 0; i < 500; ++i) {
        early.SetActive(false);
        early.SetActive(true);
    }
    late.SetActive(false);
    late.SetActive(true);
    early.SetActive(false);
    early.SetActive(true);
    early.transform().localPosition = {0, 0, 0};
    late.transform().localPosition = {0.5f, 0, 0};
    Frames(3);
    EXPECT_TRUE(log.empty());
    world->time().timeScale = 1;
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter late", "late enter gate", "gate enter early", "early enter gate"}));
}

// The contact list against a plain set of pairs of colliders (by registration id) under random
// steps: some colliders leave before a step (their places close up and their pairs go unheard),
// new ones join at the end, and each step's pairs come in a random order, already in delivery
// order (a crowd looking up the few in registration order), or grouped by cell (a crowd looked up
// cell by cell: each collider's pairs together, in order or not). What began and ended must be
// exactly the set differences, each in delivery order.
enum class FoundOrder { Any, Delivery, ByCell, ByCellEachOutOfOrder };

TEST(ContactList, ReportsWhatBeganAndEndedInDeliveryOrder)
{
    const std::pair<FoundOrder, const char*> orders[] = {
        {FoundOrder::Any, "found in any order"},
        {FoundOrder::Delivery, "found in order"},
        {FoundOrder::ByCell, "found by cell"},
        {FoundOrder::ByCellEachOutOfOrder, "found by cell, each collider's pairs out of order"},
    };
    for (const auto& [order, name] : orders) {
        SCOPED_TRACE(name);
        using Key = std::pair<std::uint64_t, std::uint64_t>;
        std::mt19937 rng(3);
        ContactList list;
        std::set<Key> model;
        std::vector<std::uint64_t> placed; // registration ids by place
        std::uint64_t nextId = 1;
        for (int step = 1; step <= 200; ++step) {
            // A few colliders leave (every one at step 150), and new ones join at the end.
            std::vector<std::uint32_t> places(placed.size(), ContactList::Gone);
            std::vector<std::uint64_t> kept;
            for (std::uint32_t p = 0; p < placed.size(); ++p)
                if (step != 150 && rng() % 10 != 0) {
                    places[p] = static_cast<std::uint32_t>(kept.size());
                    kept.push_back(placed[p]);
                }
            list.Renumber(places);
            std::erase_if(model, [&](const Key& k) {
                return std::find(kept.begin(), kept.end(), k.first) == kept.end() ||
                       std::find(kept.begin(), kept.end(), k.second) == kept.end();
            });
            placed = kept;
            while (placed.size() < 300) placed.push_back(nextId++);
            std::map<std::uint64_t, std::uint32_t> placeOf;
            for (std::uint32_t p = 0; p < placed.size(); ++p) placeOf[placed[p]] = p;

            // About half the contacts go on; new ones join, many at first so the buffers grow, and
            // one step finds nothing.
            std::set<Key> now;
            for (const Key& k : model)
                if (rng() % 2 == 0) now.insert(k);
            const std::size_t count = step == 120 ? 0 : step < 50 ? static_cast<std::size_t>(step) * 40 : 500;
            if (step == 120) now.clear();
            std::uniform_int_distribution<std::size_t> pick(0, placed.size() - 1);
            while (now.size() < count) {
                const std::uint64_t a = placed[pick(rng)], b = placed[pick(rng)];
                if (a != b) now.insert({std::min(a, b), std::max(a, b)});
            }
            std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
            for (const auto& [a, b] : now)
                if (rng() % 2 == 0)
                    found.push_back({placeOf[a], placeOf[b]});
                else
                    found.push_back({placeOf[b], placeOf[a]}); // either collider may come first
            const auto earlier = [](const std::pair<std::uint32_t, std::uint32_t>& f) { return std::min(f.first, f.second); };
            const auto cell = [&](const std::pair<std::uint32_t, std::uint32_t>& f) { return earlier(f) * 7919 % 13; };
            switch (order) {
            case FoundOrder::Any: std::shuffle(found.begin(), found.end(), rng); break;
            case FoundOrder::Delivery: break;
            case FoundOrder::ByCell:
                std::stable_sort(found.begin(), found.end(), [&](const auto& x, const auto& y) { return cell(x) < cell(y); });
                break;
            case FoundOrder::ByCellEachOutOfOrder:
                std::reverse(found.begin(), found.end());
                std::stable_sort(found.begin(), found.end(), [&](const auto& x, const auto& y) {
                    return std::pair(cell(x), earlier(x)) < std::pair(cell(y), earlier(y));
                });
                break;
            }

            std::vector<Key> expectedBegan, expectedEnded, began, ended;
            std::set_difference(now.begin(), now.end(), model.begin(), model.end(), std::back_inserter(expectedBegan));
            std::set_difference(model.begin(), model.end(), now.begin(), now.end(), std::back_inserter(expectedEnded));

            const auto ids = [&](ContactList::Key k) {
                return Key{placed[ContactList::Earlier(k)], placed[ContactList::Later(k)]};
            };
            list.BeginFinding();
            for (const auto& [a, b] : found) list.Found(a, b);
            list.Update(static_cast<std::uint32_t>(placed.size()));
            for (const ContactList::Key k : list.Began()) began.push_back(ids(k));
            for (const ContactList::Key k : list.Ended()) ended.push_back(ids(k));
            model = now;
            ASSERT_EQ(began, expectedBegan) << "step " << step;
            ASSERT_EQ(ended, expectedEnded) << "step " << step;
            ASSERT_EQ(list.Size(), model.size()) << "step " << step;
            auto expected = model.begin();
            for (std::size_t i = 0; i < list.Size(); ++i, ++expected)
                ASSERT_EQ(ids(list.At(i)), *expected) << "step " << step;
        }
        list.Clear();
        EXPECT_EQ(list.Size(), 0u);
    }
}

// The merge of long lists runs in stretches split at found pairs; what began and ended must not
// depend on where the splits fall: lists that end on either side first, a split pair that is
// kept, ends or begins, and lengths either side of a stretched merge.
struct MergeCase {
    const char* name;
    std::size_t count;
    int pattern; // 0 same pairs, 1 alternate pairs, 2 old all before new, 3 new all before old, 4 every third kept
};

TEST(ContactList, LongListsMergeLikeShortOnes)
{
    const MergeCase cases[] = {
        {"same pairs", 1000, 0},
        {"interleaved, nothing kept", 1000, 1},
        {"all ended before all began", 1000, 2},
        {"all began before all ended", 1000, 3},
        {"every third kept", 1000, 4},
        {"short list", 255, 4},
        {"just long enough to stretch", 256, 4},
        {"nothing then many", 0, 1},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ContactList::Key> old, now;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            const auto key = [](std::uint32_t n) { return ContactList::KeyOf(n / 3, 5000 + n); };
            switch (c.pattern) {
            case 0: old.push_back(key(k)), now.push_back(key(k)); break;
            case 1: old.push_back(key(2 * k)), now.push_back(key(2 * k + 1)); break;
            case 2: old.push_back(key(k)), now.push_back(key(c.count + k)); break;
            case 3: old.push_back(key(c.count + k)), now.push_back(key(k)); break;
            default:
                if (k % 3 == 0) {
                    old.push_back(key(2 * k)), now.push_back(key(2 * k));
                } else {
                    old.push_back(key(2 * k + (k % 3 == 1 ? 0 : 1)));
                    now.push_back(key(2 * k + (k % 3 == 1 ? 1 : 0)));
                }
            }
        }
        if (c.count == 0)
            for (std::uint32_t k = 0; k < 700; ++k) now.push_back(ContactList::KeyOf(k, 9000 + k));
        std::sort(old.begin(), old.end());
        std::sort(now.begin(), now.end());
        std::vector<ContactList::Key> expectedBegan, expectedEnded;
        std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(expectedBegan));
        std::set_difference(old.begin(), old.end(), now.begin(), now.end(), std::back_inserter(expectedEnded));

        ContactList list;
        const auto found = [&list](const std::vector<ContactList::Key>& keys) {
            list.BeginFinding();
            for (const ContactList::Key k : keys) list.Found(ContactList::Earlier(k), ContactList::Later(k));
        };
        found(old);
        list.Update(20000);
        found(now);
        list.Update(20000);
        EXPECT_EQ(std::vector(list.Began().begin(), list.Began().end()), expectedBegan);
        EXPECT_EQ(std::vector(list.Ended().begin(), list.Ended().end()), expectedEnded);
        ASSERT_EQ(list.Size(), now.size());
        for (std::size_t i = 0; i < now.size(); ++i) ASSERT_EQ(list.At(i), now[i]);
    }
}

// A writer's room is what the list held before; a step that finds more grows it while writing,
// one that finds fewer leaves keys of the old room behind, which must not count.
TEST(ContactList, AWriterKeepsEveryPairInOrderWhateverItsRoom)
{
    struct RoomCase {
        const char* name;
        std::uint32_t before, now; // pairs found in the step before and in this one
    };
    const RoomCase cases[] = {
        {"no room at all", 0, 1000},
        {"less room than pairs", 300, 5000},
        {"room to spare", 5000, 300},
        {"room just enough", 700, 700},
        {"nothing found", 400, 0},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keys = [](std::uint32_t count, std::uint32_t later) {
            std::vector<ContactList::Key> k;
            for (std::uint32_t n = 0; n < count; ++n) k.push_back(ContactList::KeyOf(n / 4, later + n));
            return k;
        };
        const auto write = [](ContactList& list, const std::vector<ContactList::Key>& found) {
            ContactList::Writer w = list.BeginWriting();
            // Either place may come first, as the search finds them.
            for (std::size_t i = 0; i < found.size(); ++i) {
                const std::uint32_t a = ContactList::Earlier(found[i]), b = ContactList::Later(found[i]);
                i % 2 ? list.Found(w, a, b) : list.Found(w, b, a);
            }
            list.EndWriting(w);
        };
        const std::vector<ContactList::Key> old = keys(c.before, 100000), now = keys(c.now, 200000);
        ContactList list;
        // Two steps before: the found buffer of the next step is the one the step before last used.
        write(list, old);
        list.Update(300000);
        write(list, old);
        list.Update(300000);
        write(list, now);
        list.Update(300000);
        EXPECT_EQ(std::vector(list.Began().begin(), list.Began().end()), now);
        EXPECT_EQ(std::vector(list.Ended().begin(), list.Ended().end()), old);
        ASSERT_EQ(list.Size(), now.size());
        for (std::size_t i = 0; i < now.size(); ++i) ASSERT_EQ(list.At(i), now[i]);
    }
}

} // namespace
