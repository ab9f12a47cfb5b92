#include "PhysicsTestSupport.h"

#include "engine/physics/ContactTable.h"

#include <map>
#include <random>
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

// The contact table against a plain map under random steps: stamps, added pairs and sweeps.
TEST(ContactTable, KeepsExactlyThePairsStampedInTheLastStep)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::uint64_t> id(1, 300);
    ContactTable table;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> model;
    for (std::uint64_t step = 1; step <= 200; ++step) {
        // Many pairs at first, so the table grows; later steps keep about half and add others.
        const int count = step < 50 ? static_cast<int>(step) * 40 : 500;
        std::vector<ContactTable::Pair> batch;
        for (int i = 0; i < count; ++i) {
            std::uint64_t a = id(rng), b = id(rng);
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            batch.push_back({a, b, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), step});
        }
        std::size_t added = 0, expectedAdded = 0;
        for (const ContactTable::Pair& p : batch) {
            auto [it, fresh] = model.try_emplace({p.idA, p.idB}, step);
            if (fresh) ++expectedAdded;
            it->second = step;
        }
        table.StampAll(batch, [&](const ContactTable::Pair&) { ++added; });
        std::size_t gone = 0, expectedGone = std::erase_if(model, [&](const auto& e) { return e.second != step; });
        table.Sweep(step, [&](const ContactTable::Pair& p) {
            ++gone;
            EXPECT_NE(p.stamp, step);
        });
        ASSERT_EQ(added, expectedAdded) << "step " << step;
        ASSERT_EQ(gone, expectedGone) << "step " << step;
        ASSERT_EQ(table.Size(), model.size()) << "step " << step;
        for (std::size_t i = 0; i < table.Size(); ++i)
            ASSERT_TRUE(model.contains({table.At(i).idA, table.At(i).idB})) << "step " << step;
    }
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_TRUE(table.Stamp({1, 2, 1, 2, 1}));
}

} // namespace
