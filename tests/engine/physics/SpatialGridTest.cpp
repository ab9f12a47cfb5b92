#include "engine/physics/SpatialGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

Pair Ordered(std::uint32_t a, std::uint32_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

struct GridCase {
    const char* name;
    float cellSize;
    int maxCellsPerItem;
};

// Items of mixed sizes around the origin (negative cells included), some stacked in height so
// that a shared column is not enough, and a few long walls that cover many cells.
std::vector<Bounds> MakeItems(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-30, 30), height(-3, 3), small(0.05f, 1.5f), big(5, 25);
    std::vector<Bounds> items;
    for (int i = 0; i < 600; ++i) items.push_back({{pos(rng), height(rng), pos(rng)}, {small(rng), small(rng), small(rng)}});
    for (int i = 0; i < 8; ++i) items.push_back({{pos(rng), 0, pos(rng)}, {big(rng), 0.5f, 0.5f}});
    items.push_back({{0, 0, 0}, {0, 0, 0}}); // a point
    items.push_back({{4, 0, 4}, {0, 0, 0}}); // a point on cell corners
    return items;
}

// The grid reports each pair of `expected` once and nothing else.
template <class Meets>
void ExpectPairs(SpatialGrid& grid, const Meets& meets, const std::set<Pair>& expected)
{
    std::vector<Pair> found;
    const std::size_t counted = grid.ForEachPair(meets, [&](std::uint32_t a, std::uint32_t b) { found.push_back(Ordered(a, b)); });
    EXPECT_EQ(counted, found.size()) << "the count returned is not the pairs reported";
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "a pair was reported twice";
    EXPECT_EQ(std::set<Pair>(found.begin(), found.end()), expected);
}

TEST(SpatialGrid, ReportsEveryTouchingPairExactlyOnce)
{
    const GridCase cases[] = {
        {"cells near item size", 2.0f, 64},
        {"tiny cells: items span many", 0.25f, 4096},
        {"tiny cells with a low cap: many items skip the grid", 0.25f, 16},
        {"one huge cell", 1000.0f, 64},
        {"cells chosen from the items", 0.0f, 64},
    };
    const std::vector<Bounds> items = MakeItems(7);
    std::set<Pair> expected;
    for (std::uint32_t i = 0; i < items.size(); ++i)
        for (std::uint32_t j = i + 1; j < items.size(); ++j)
            if (items[i].Intersects(items[j])) expected.insert({i, j});
    ASSERT_GT(expected.size(), 100u); // the layout must actually produce contacts

    SpatialGrid grid;
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        grid.maxCellsPerItem = c.maxCellsPerItem;
        // Build twice: the second build reuses the buffers of the first and must start clean.
        for (int round = 0; round < 2; ++round) {
            grid.Begin(c.cellSize);
            for (std::uint32_t i = 0; i < items.size(); ++i) grid.Add(i, items[i]);
            grid.Build();
            ExpectPairs(grid, [](std::uint32_t, std::uint32_t) { return true; }, expected);
        }
    }
}

TEST(SpatialGrid, GroupsThatDoNotMeetAreNeverPaired)
{
    // Items in three groups; 0 meets 1 and 1 meets itself, nothing meets 2. The long walls that
    // skip the cells follow the same rule.
    const std::vector<Bounds> items = MakeItems(11);
    auto groupOf = [](std::uint32_t i) { return i % 3; };
    auto meets = [](std::uint32_t a, std::uint32_t b) { return (a == 0 && b == 1) || (a == 1 && b == 1); };
    std::set<Pair> expected;
    for (std::uint32_t i = 0; i < items.size(); ++i)
        for (std::uint32_t j = i + 1; j < items.size(); ++j) {
            const std::uint32_t gi = std::min(groupOf(i), groupOf(j)), gj = std::max(groupOf(i), groupOf(j));
            if (meets(gi, gj) && items[i].Intersects(items[j])) expected.insert({i, j});
        }
    ASSERT_GT(expected.size(), 30u);

    for (const float cell : {0.0f, 2.0f}) {
        SCOPED_TRACE(cell);
        SpatialGrid grid;
        grid.Begin(cell);
        for (std::uint32_t i = 0; i < items.size(); ++i) grid.Add(i, items[i], groupOf(i));
        grid.Build();
        ExpectPairs(grid, meets, expected);
    }
}

// A crowd of small items on a lattice against a few larger ones: the few go into cells and each of
// the crowd looks up the cell of its lowest corner. The lattice puts corners and faces exactly on
// cell edges and makes items touch face to face, where a corner rounded into the wrong cell would
// lose a pair.
struct CrowdCase {
    const char* name;
    float cellSize;
    std::uint32_t crowdGroup, fewGroup;
    bool crowdMeetsItself;
};

TEST(SpatialGrid, ACrowdAgainstAFewFindsEveryPairOnce)
{
    const CrowdCase cases[] = {
        {"crowd in the lower group", 0.5f, 0, 1, false},
        {"crowd in the higher group", 0.5f, 1, 0, false},
        {"crowd meeting itself too", 0.5f, 1, 0, true},
        {"cells chosen from the items", 0.0f, 0, 1, true},
        {"cells smaller than the crowd: every item looks up its cells", 0.1f, 0, 1, true},
        {"cells far from a power of two", 0.37f, 1, 0, true},
    };
    std::vector<Bounds> items;
    std::vector<std::uint32_t> isCrowd;
    for (int x = -20; x < 20; ++x)
        for (int z = -20; z < 20; ++z) {
            // 0.25 wide at a pitch of 0.25: each touches its neighbours' faces.
            items.push_back({{x * 0.25f + 0.125f, 0, z * 0.25f + 0.125f}, {0.125f, 0.5f, 0.125f}});
            isCrowd.push_back(1);
        }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-5, 5), half(0.2f, 1.2f);
    for (int i = 0; i < 40; ++i) {
        items.push_back({{pos(rng), 0, pos(rng)}, {half(rng), 0.5f, half(rng)}});
        isCrowd.push_back(0);
    }
    items.push_back({{1.0f, 0, -1.0f}, {0.5f, 0.5f, 0.5f}}); // faces on lattice lines
    isCrowd.push_back(0);
    items.push_back({{0, 0, 0}, {30, 0.5f, 0.25f}}); // a wall over every cell
    isCrowd.push_back(0);

    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groupOf = [&](std::uint32_t i) { return isCrowd[i] ? c.crowdGroup : c.fewGroup; };
        const auto meets = [&](std::uint32_t a, std::uint32_t b) {
            return a != b || (a == c.crowdGroup && c.crowdMeetsItself);
        };
        std::set<Pair> expected;
        for (std::uint32_t i = 0; i < items.size(); ++i)
            for (std::uint32_t j = i + 1; j < items.size(); ++j) {
                const std::uint32_t gi = std::min(groupOf(i), groupOf(j)), gj = std::max(groupOf(i), groupOf(j));
                if (meets(gi, gj) && items[i].Intersects(items[j])) expected.insert({i, j});
            }
        SpatialGrid grid;
        grid.Begin(c.cellSize);
        for (std::uint32_t i = 0; i < items.size(); ++i) grid.Add(i, items[i], groupOf(i));
        grid.Build();
        ExpectPairs(grid, meets, expected);
    }
}

// The same items added in another order of groups: group by group (lowest or highest group
// first), or with the groups mixed or one coming back after another. One grid serves every order
// in turn, so a build that left the items where they came and one that moved them follow each
// other. Each group has narrow items of several widths; the second, which meets itself and looks
// up the third, wide ones too, so the reach of its narrow items must come from them alone.
TEST(SpatialGrid, ItemsInAnyOrderOfGroupsMakeTheSamePairs)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> pos(-8, 8), height(-1, 1), small(0.05f, 0.45f), mixed(0.05f, 1.5f);
    std::vector<Bounds> items;
    std::vector<std::uint32_t> groupOf;
    const auto add = [&](int count, std::uint32_t group, std::uniform_real_distribution<float>& half) {
        for (int i = 0; i < count; ++i) {
            items.push_back({{pos(rng), height(rng), pos(rng)}, {half(rng), 0.5f, half(rng)}});
            groupOf.push_back(group);
        }
    };
    add(700, 0, small);
    add(400, 1, mixed);
    add(100, 2, small);
    const auto meets = [](std::uint32_t a, std::uint32_t b) { return a != b || a == 1; };
    std::set<Pair> expected;
    for (std::uint32_t i = 0; i < items.size(); ++i)
        for (std::uint32_t j = i + 1; j < items.size(); ++j) {
            const std::uint32_t gi = std::min(groupOf[i], groupOf[j]), gj = std::max(groupOf[i], groupOf[j]);
            if (meets(gi, gj) && items[i].Intersects(items[j])) expected.insert({i, j});
        }
    ASSERT_GT(expected.size(), 500u);

    std::vector<std::uint32_t> lowestFirst(items.size());
    for (std::uint32_t i = 0; i < items.size(); ++i) lowestFirst[i] = i;
    std::vector<std::uint32_t> highestFirst = lowestFirst;
    std::stable_sort(highestFirst.begin(), highestFirst.end(), [&](std::uint32_t a, std::uint32_t b) { return groupOf[a] > groupOf[b]; });
    std::vector<std::uint32_t> mixedUp = lowestFirst;
    std::shuffle(mixedUp.begin(), mixedUp.end(), rng);
    std::vector<std::uint32_t> comesBack = highestFirst; // 2, 1, 0, then half of 2 again at the end
    std::stable_partition(comesBack.begin(), comesBack.end(), [&](std::uint32_t i) { return groupOf[i] != 2 || i % 2 == 0; });
    const struct {
        const char* name;
        const std::vector<std::uint32_t>& order;
    } orders[] = {
        {"group by group, lowest first", lowestFirst},
        {"group by group, highest first", highestFirst},
        {"groups mixed", mixedUp},
        {"a group back after the others", comesBack},
        {"group by group again after a mixed build", highestFirst},
    };
    SpatialGrid grid;
    for (const float cell : {0.0f, 1.0f})
        for (const auto& order : orders) {
            SCOPED_TRACE(testing::Message() << order.name << ", cell " << cell);
            grid.Begin(cell);
            for (const std::uint32_t i : order.order) grid.Add(i, items[i], groupOf[i]);
            grid.Build();
            EXPECT_EQ(grid.ItemCount(), items.size());
            ExpectPairs(grid, meets, expected);
        }
}

// Spheres looking up round items (spheres, capsules lying every way, capsules shrunk to a point)
// and boxes: where the grid tests a pair's shapes itself, its answer is ShapesOverlap's, also for
// pairs whose surfaces all but touch; boxes and queries that are not spheres are left to the caller.
struct RoundCase {
    const char* name;
    float cellSize;
    bool oneGroup; // everything meets everything in one group, so capsules look up too
};

TEST(SpatialGrid, RoundPairsAreTestedAsShapesOverlapTestsThem)
{
    const RoundCase cases[] = {
        {"spheres against the few", 0.0f, false},
        {"one group meeting itself", 0.0f, true},
        {"small cells: spheres look up many cells", 0.2f, false},
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(-3, 3), radius(0.05f, 0.6f), dir(-1, 1);
    std::vector<WorldShape> shapes;
    std::vector<std::uint32_t> isFew;
    for (int i = 0; i < 1500; ++i) {
        shapes.push_back(MakeSphere({pos(rng), pos(rng) * 0.3f, pos(rng)}, radius(rng) * 0.4f));
        isFew.push_back(0);
    }
    for (int i = 0; i < 90; ++i) {
        const Vector3 a{pos(rng), pos(rng) * 0.3f, pos(rng)};
        const Vector3 along = Vector3{dir(rng), dir(rng), dir(rng)} * (i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1e-7f : 1.5f);
        shapes.push_back(i % 9 == 0 ? MakeSphere(a, radius(rng))
                         : i % 9 == 1 ? MakeBox(a, Quaternion::Euler(0, 30, 10), {0.5f, 0.5f, 0.2f})
                                      : MakeCapsule(a, a + along, radius(rng)));
        isFew.push_back(1);
    }
    std::vector<RoundShape> rounds(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const WorldShape& w = shapes[i];
        const Vector3 a = w.kind == ShapeKind::Capsule ? w.segmentA : w.center;
        const Vector3 ab = w.kind == ShapeKind::Capsule ? w.segmentB - w.segmentA : Vector3::Zero();
        rounds[i] = {a, ab, ab.SqrLength(), w.radius};
    }

    // A pair the grid may test itself: both round, one of them a point.
    const auto testable = [&](std::uint32_t i, std::uint32_t j) {
        const auto point = [&](std::uint32_t k) { return rounds[k].ab == Vector3::Zero(); };
        return shapes[i].kind != ShapeKind::Box && shapes[j].kind != ShapeKind::Box && (point(i) || point(j));
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<Pair> touching;
        for (std::uint32_t i = 0; i < shapes.size(); ++i)
            for (std::uint32_t j = i + 1; j < shapes.size(); ++j)
                if ((c.oneGroup || isFew[i] != isFew[j]) && ShapeBounds(shapes[i]).Intersects(ShapeBounds(shapes[j])))
                    touching.insert({i, j});

        SpatialGrid grid;
        grid.Begin(c.cellSize);
        for (std::uint32_t i = 0; i < shapes.size(); ++i)
            grid.Add(i, ShapeBounds(shapes[i]), c.oneGroup ? 0 : isFew[i],
                     shapes[i].kind == ShapeKind::Box ? nullptr : &rounds[i]);
        grid.Build();
        std::set<Pair> told;
        std::size_t overlapping = 0, wrong = 0;
        const std::size_t counted =
            grid.ForEachPair([&](std::uint32_t a, std::uint32_t b) { return c.oneGroup || a != b; },
                             [&](std::uint32_t a, std::uint32_t b, SpatialGrid::Exact exact) {
                                 wrong += told.insert(Ordered(a, b)).second ? 0 : 1;
                                 if (exact == SpatialGrid::Exact::Unknown) return;
                                 overlapping += 1;
                                 // A capsule shrunk to a point is tested as the sphere it is.
                                 wrong += !ShapesOverlap(shapes[a], shapes[b]) || !testable(a, b) ? 1 : 0;
                             });
        EXPECT_EQ(counted, touching.size()) << "the count is of every pair whose bounds touch";
        // What is not told of the touching pairs was tested by the grid and found apart.
        std::size_t leftOut = 0;
        for (const Pair& p : touching) {
            if (told.count(p)) continue;
            leftOut += 1;
            wrong += ShapesOverlap(shapes[p.first], shapes[p.second]) || !testable(p.first, p.second) ? 1 : 0;
        }
        EXPECT_EQ(told.size() + leftOut, touching.size()) << "a pair was told whose bounds do not touch";
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(overlapping, 50u); // both answers must actually occur
        EXPECT_GT(leftOut, 50u);
    }
}

TEST(SpatialGrid, ChosenCellsFollowTheItems)
{
    // Small items close together get small cells; the same count spread over a wide field gets
    // cells wide enough that there are not many more cells than items.
    SpatialGrid grid;
    grid.Begin(0);
    for (std::uint32_t i = 0; i < 100; ++i)
        grid.Add(i, {{static_cast<float>(i % 10), 0, static_cast<float>(i / 10)}, {0.25f, 0.25f, 0.25f}});
    grid.Build();
    EXPECT_FLOAT_EQ(grid.CellSize(), 1.0f);
    grid.Begin(0);
    for (std::uint32_t i = 0; i < 100; ++i)
        grid.Add(i, {{static_cast<float>(i % 10) * 1000, 0, static_cast<float>(i / 10) * 1000}, {0.25f, 0.25f, 0.25f}});
    grid.Build();
    EXPECT_GT(grid.CellSize(), 100.0f);
}

TEST(SpatialGrid, EmptyAndSingleItemBuildsReportNothing)
{
    SpatialGrid grid;
    int pairs = 0;
    grid.Begin(4);
    grid.Build();
    grid.ForEachPair([&](std::uint32_t, std::uint32_t) { ++pairs; });
    grid.Begin(4);
    grid.Add(3, {{0, 0, 0}, {100, 1, 100}});
    grid.Build();
    grid.ForEachPair([&](std::uint32_t, std::uint32_t) { ++pairs; });
    EXPECT_EQ(pairs, 0);
}

TEST(SpatialGrid, FarCoordinatesDoNotOverflowTheCells)
{
    SpatialGrid grid;
    grid.Begin(0.001f);
    grid.Add(0, {{1e30f, 0, -1e30f}, {1, 1, 1}});
    grid.Add(1, {{1e30f, 0, -1e30f}, {1, 1, 1}});
    grid.Add(2, {{0, 0, 0}, {1, 1, 1}});
    grid.Build();
    std::vector<Pair> found;
    grid.ForEachPair([&](std::uint32_t a, std::uint32_t b) { found.push_back(Ordered(a, b)); });
    EXPECT_EQ(found, (std::vector<Pair>{{0, 1}}));
}

} // namespace

// One cell crowded with entries, so its blocks run past what a lookup gathers at once: a sphere
// looking it up meets its entries in the order they were added, each with its own exact answer.
TEST(SpatialGrid, ACrowdedCellIsMetInOrderWithEachEntrysAnswer)
{
    for (const std::uint32_t crowd : {1u, 31u, 32u, 33u, 40u, 70u}) {
        SCOPED_TRACE(crowd);
        // Entry i: on the query (overlap), beside it with the bounds touching (apart), or above
        // it (not met at all).
        std::vector<RoundShape> rounds;
        for (std::uint32_t i = 0; i < crowd; ++i) {
            const float off = i % 3 == 1 ? 0.17f : 0.0f;
            rounds.push_back({{0.5f + off, i % 3 == 2 ? 10.0f : 0.0f, 0.5f + off}, Vector3::Zero(), 0, 0.1f});
        }
        const RoundShape query{{0.5f, 0, 0.5f}, Vector3::Zero(), 0, 0.1f};
        const RoundShape far{{50, 0, 50}, Vector3::Zero(), 0, 0.1f};
        const auto boundsOf = [](const RoundShape& r) { return Bounds{r.a, {r.radius, r.radius, r.radius}}; };
        SpatialGrid grid;
        grid.Begin(1.0f);
        for (std::uint32_t i = 0; i < crowd; ++i) grid.Add(i, boundsOf(rounds[i]), 1, &rounds[i]);
        // The lookers outnumber the crowd, so the crowd is the group put into cells.
        grid.Add(1000, boundsOf(query), 0, &query);
        for (std::uint32_t i = 0; i < crowd; ++i) grid.Add(2000 + i, boundsOf(far), 0, &far);
        grid.Build();

        std::vector<std::uint32_t> met;
        std::size_t wrong = 0;
        const std::size_t counted = grid.ForEachPair([](std::uint32_t a, std::uint32_t b) { return a != b; },
                                                     [&](std::uint32_t a, std::uint32_t b, SpatialGrid::Exact exact) {
                                                         EXPECT_EQ(a, 1000u);
                                                         met.push_back(b);
                                                         wrong += exact != SpatialGrid::Exact::Overlap ? 1 : 0;
                                                     });
        // Those apart are counted as touching but not told.
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < crowd; ++i)
            if (i % 3 == 0) expected.push_back(i);
        EXPECT_EQ(met, expected);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(counted, crowd - crowd / 3);
    }
}

namespace {

using grid_lanes::Block;
using grid_lanes::Box;

struct LaneEntry {
    Box box;
    bool round;
    RoundShape shape;
};

constexpr float Inf = std::numeric_limits<float>::infinity();
const Box Nothing{Inf, -Inf, Inf, -Inf, Inf, -Inf}; // what fills up a cell's last block

RoundShape Sphere(Vector3 at, float radius) { return {at, Vector3::Zero(), 0, radius}; }
Box BoxOf(const RoundShape& s)
{
    return {s.a.x - s.radius, s.a.x + s.radius, s.a.y - s.radius, s.a.y + s.radius, s.a.z - s.radius, s.a.z + s.radius};
}
LaneEntry RoundEntry(const RoundShape& s) { return {BoxOf(s), true, s}; }

struct LaneCase {
    const char* name;
    Box query;
    LaneEntry entries[grid_lanes::Lanes];
    std::uint32_t lanes; // asked of the exact test
    std::uint32_t touch, known, overlap;
};

} // namespace

// The scalar masks, which builds without SSE2 use, give the bits the SSE2 ones give, on the edges
// where they could part: faces that meet exactly, zeros of either sign, an entry that is not
// round, a reach met exactly and a segment too short to divide by.
TEST(SpatialGridLanes, ScalarAndSse2MasksGiveTheSameBits)
{
    const RoundShape query = Sphere({0, 0, 0}, 0.5f);
    const LaneEntry far = RoundEntry(Sphere({5, 0, 0}, 0.5f));
    const LaneEntry nothing{Nothing, false, {}};
    const LaneCase cases[] = {
        {"one overlapping, one beside, bounds touching but shapes apart, nothing",
         BoxOf(query),
         {RoundEntry(Sphere({0.8f, 0, 0}, 0.4f)), far, RoundEntry(Sphere({0.6f, 0, 0.6f}, 0.3f)), nothing},
         0b0101, 0b0101, 0b0101, 0b0001},
        {"faces meeting exactly, above and below, and apart by a hair in height",
         {0, 1, 0, 1, 0, 1},
         {{{1, 2, 0, 1, 0, 1}, false, {}}, {{-1, 0, 0, 1, -1, 0}, false, {}}, {{0, 1, 1.0000001f, 2, 0, 1}, false, {}}, nothing},
         0b0011, 0b0011, 0, 0},
        {"-0 against +0 on every face",
         {-1, -0.0f, -1, -0.0f, -1, -0.0f},
         {{{0.0f, 1, 0.0f, 1, 0.0f, 1}, false, {}}, {{-0.0f, 1, -0.0f, 1, -0.0f, 1}, false, {}}, far, nothing},
         0b0011, 0b0011, 0, 0},
        {"an entry that is not round is left to the caller",
         BoxOf(query),
         {{BoxOf(Sphere({0.2f, 0, 0}, 0.5f)), false, {}}, RoundEntry(Sphere({0.2f, 0, 0}, 0.5f)), far, far},
         0b0011, 0b0011, 0b0010, 0b0010},
        {"spheres whose reach is met exactly overlap",
         BoxOf(query),
         {RoundEntry(Sphere({1, 0, 0}, 0.5f)), RoundEntry(Sphere({0, 0, -1.5f}, 1)), far, nothing},
         0b0011, 0b0011, 0b0011, 0b0011},
        {"a capsule's segment near and far, and a segment too short to divide by",
         BoxOf(query),
         {{{0.4f, 1.6f, -1.2f, 1.2f, -0.2f, 0.2f}, true, {{1, -1, 0}, {0, 2, 0}, 4, 0.2f}},
          {{0.4f, 0.8f, -1.2f, 1.2f, -0.2f, 0.2f}, true, {{0.6f, -1, 0}, {0, 2, 0}, 4, 0.2f}},
          {{0.4f, 1.2f, -0.4f, 0.4f, -0.4f, 0.4f}, true, {{0.8f, 0, 0}, Vector3::Zero(), 0, 0.4f}},
          {{0.4f, 1.2f, -0.4f, 0.4f, -0.4f, 0.4f}, true, {{0.8f, 0, 0}, {1e-7f, 0, 0}, 1e-14f, 0.4f}}},
         0b1111, 0b1111, 0b1111, 0b1110},
        {"lanes not asked of the exact test are neither known nor overlapping",
         BoxOf(query),
         {RoundEntry(Sphere({0.1f, 0, 0}, 0.5f)), RoundEntry(Sphere({0, 0.1f, 0}, 0.5f)), nothing, nothing},
         0b0001, 0b0011, 0b0001, 0b0001},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Block block;
        for (std::uint32_t k = 0; k < grid_lanes::Lanes; ++k) {
            const LaneEntry& e = c.entries[k];
            grid_lanes::SetLane(block, k, e.box, k, 100 + k, e.round ? &e.shape : nullptr);
        }
        EXPECT_EQ(grid_lanes::TouchMask(c.query, block), c.touch);
        EXPECT_EQ(grid_lanes::TouchMaskScalar(c.query, block), c.touch);
        std::uint32_t known = ~0u, knownScalar = ~0u;
        EXPECT_EQ(grid_lanes::OverlapMask(query, block, c.lanes, known), c.overlap);
        EXPECT_EQ(grid_lanes::OverlapMaskScalar(query, block, c.lanes, knownScalar), c.overlap);
        EXPECT_EQ(known, c.known);
        EXPECT_EQ(knownScalar, c.known);
    }
}

// A lookup's corner and an entry's span find their cells two coordinates at once; each must be the
// cell the one-coordinate floor gives, or a corner would look in a cell its entries were never put
// into. The table holds the edges where they could part: zeros of either sign, exact cell edges and
// the floats either side of them, values too small to leave cell 0 or -1, whole floats beyond 2^23,
// and far-off values at and beyond the clamp, on cell edges of several kinds.
TEST(SpatialGridCells, BothCoordinatesAtOnceGiveEachOnesOwnCell)
{
    const float edges[] = {1.0f, 0.624f, 0.37f, 1e-3f, 1000.0f, 1e-30f};
    std::vector<float> values = {0.0f, -0.0f, 1e-38f, -1e-38f, 1e-45f, -1e-45f, 0.5f, -0.5f, 8388608.0f, -8388609.0f,
                                 16777217.0f, 1e9f, -1e9f, 2e9f, -2e9f, 1e30f, -1e30f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest()};
    for (const float edge : edges)
        for (int k = -70; k <= 70; k += 7) {
            const float at = static_cast<float>(k) * edge;
            values.push_back(at);
            values.push_back(std::nextafter(at, -Inf));
            values.push_back(std::nextafter(at, Inf));
        }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> field(-50, 50);
    for (int i = 0; i < 2000; ++i) values.push_back(field(rng));

    for (const float edge : edges) {
        const float invCell = 1.0f / edge;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float x = values[i], z = values[values.size() - 1 - i];
            const std::int32_t cellX = grid_cells::CellOf(x, invCell);
            // The plain floor of the clamped product, which CellOf stands for.
            EXPECT_EQ(cellX, static_cast<std::int32_t>(std::floor(std::clamp(x * invCell, -1e9f, 1e9f)))) << x << " at " << edge;
            const grid_cells::Cell both = grid_cells::CellsOf(x, z, invCell);
            EXPECT_EQ(both.x, cellX) << x << " at " << edge;
            EXPECT_EQ(both.z, grid_cells::CellOf(z, invCell)) << z << " at " << edge;
        }
    }
    EXPECT_EQ(grid_cells::CellOf(-0.0f, 1.0f), 0);
    EXPECT_EQ(grid_cells::CellOf(-1e-38f, 1.0f), -1);
}

namespace {

// A crowd of small spheres looking up a few round items and boxes, in scenes that put the crowd's
// corners in many cells or one, beside the table, and in cells of no, one or many blocks.
struct CrowdLookupCase {
    const char* name;
    std::uint32_t crowd;
    float crowdFrom, crowdTo; // the crowd's centres on x and z
    std::uint32_t few;
    float fewFrom, fewTo;
    std::uint32_t stacked; // more of the few at (0.5, 0.5): one cell of many blocks
};

struct Met {
    std::uint32_t a, b;
    SpatialGrid::Exact exact;
    bool operator==(const Met&) const = default;
};

// What a crowd of narrow items has besides, far from everything: nothing, so it takes the one
// lookup each; or something that sends it through the item-by-item tests.
enum class Besides { Nothing, AWideLooker, ALargeEntry };

} // namespace

// A crowd that is all narrow, against a group with nothing large, meets exactly what it meets when
// the grid has to test each item for being narrow and each against the large entries: the same
// pairs with the same answers, in the same order (item by item, each item's pairs in the order
// of the few), and the same count.
TEST(SpatialGridNarrowCrowd, MeetsWhatTheItemByItemTestsMeetInTheirOrder)
{
    const CrowdLookupCase cases[] = {
        {"crowd over many cells, few among them", 2000, -6, 6, 60, -6, 6, 0},
        {"crowd in one cell", 500, 0.1f, 0.7f, 30, -1, 2, 0},
        {"crowd mostly beside the few's table", 2000, -40, 40, 40, -2, 2, 0},
        {"negative coordinates only", 2000, -9, -3, 50, -9, -3, 0},
        {"one cell of more blocks than a lookup gathers at once", 800, -1, 2, 10, -1, 2, 70},
        {"few and sparse: most cells without a block", 2000, -20, 20, 8, -20, 20, 0},
    };
    std::mt19937 rng(17);
    for (const CrowdLookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<float> crowdAt(c.crowdFrom, c.crowdTo), fewAt(c.fewFrom, c.fewTo), height(-0.5f, 0.5f),
            radius(0.05f, 0.3f), dir(-1, 1);
        std::vector<RoundShape> rounds;
        std::vector<Bounds> bounds;
        std::vector<bool> isRound;
        for (std::uint32_t i = 0; i < c.crowd; ++i) {
            rounds.push_back(Sphere({crowdAt(rng), height(rng), crowdAt(rng)}, radius(rng)));
            bounds.push_back({rounds.back().a, Vector3{1, 1, 1} * rounds.back().radius});
            isRound.push_back(true);
        }
        // Spheres, capsules lying every way and boxes (left to the caller).
        for (std::uint32_t i = 0; i < c.few + c.stacked; ++i) {
            const Vector3 at = i >= c.few ? Vector3{0.5f, height(rng), 0.5f} : Vector3{fewAt(rng), height(rng), fewAt(rng)};
            if (i % 4 == 3) {
                rounds.push_back({});
                bounds.push_back({at, {0.4f, 0.4f, 0.4f}});
                isRound.push_back(false);
                continue;
            }
            const Vector3 ab = i % 4 == 0 ? Vector3::Zero() : Vector3{dir(rng), dir(rng), dir(rng)} * 0.6f;
            const float r = radius(rng) + 0.2f;
            rounds.push_back({at, ab, ab.SqrLength(), r});
            const Vector3 b = at + ab;
            const Vector3 lo{std::min(at.x, b.x) - r, std::min(at.y, b.y) - r, std::min(at.z, b.z) - r};
            const Vector3 hi{std::max(at.x, b.x) + r, std::max(at.y, b.y) + r, std::max(at.z, b.z) + r};
            bounds.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f});
            isRound.push_back(true);
        }
        const auto meet = [&](Besides besides) {
            SpatialGrid grid;
            grid.Begin(0.8f); // fixed, so what is added besides leaves the cells as they are
            for (std::uint32_t i = 0; i < bounds.size(); ++i)
                grid.Add(i, bounds[i], i < c.crowd ? 0 : 1, isRound[i] ? &rounds[i] : nullptr);
            const std::uint32_t far = 100000;
            if (besides == Besides::AWideLooker) grid.Add(far, {{500, 0, 500}, {2, 0.5f, 0.1f}}, 0);
            if (besides == Besides::ALargeEntry) grid.Add(far, {{500, 0, 500}, {10, 0.5f, 10}}, 1);
            grid.Build();
            std::vector<Met> met;
            const std::size_t counted = grid.ForEachPair([](std::uint32_t a, std::uint32_t b) { return a != b; },
                                                         [&](std::uint32_t a, std::uint32_t b, SpatialGrid::Exact exact) {
                                                             met.push_back({a, b, exact});
                                                         });
            return std::pair{met, counted};
        };
        const auto [alone, aloneCount] = meet(Besides::Nothing);
        ASSERT_GT(alone.size(), 0u);
        EXPECT_TRUE(std::is_sorted(alone.begin(), alone.end(), [](const Met& x, const Met& y) {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        })) << "not item by item in the order of the few";
        for (const Besides besides : {Besides::AWideLooker, Besides::ALargeEntry}) {
            const auto [tested, testedCount] = meet(besides);
            EXPECT_EQ(alone, tested);
            EXPECT_EQ(aloneCount, testedCount);
        }
    }
}

namespace {

struct Relation {
    const char* name;
    float cellSize;
    int maxCellsPerItem; // small: the walls stay out of the cells
};

} // namespace

// The form with a state and a relation: the same pairs as the plain form, each told whether its
// groups are related, and the state the calls wrote handed back, on every path: within a group,
// a crowd against a smaller group, wide items and those too large for cells.
TEST(SpatialGridRelatedGroups, EachPairIsToldItsGroupsRelationAndTheStateComesBack)
{
    const Relation cases[] = {{"cells chosen", 0, 64}, {"large items kept out", 2, 4}, {"coarse cells", 8, 64}};
    const std::vector<Bounds> items = MakeItems(7);
    const auto groupOf = [](std::uint32_t id) { return id % 3 == 0 ? 0u : id % 3 == 1 ? 1u : 2u; };
    const auto meets = [](std::uint32_t a, std::uint32_t b) { return !(a == 1 && b == 1); };
    const auto related = [](std::uint32_t a, std::uint32_t b) { return a == b || b == 2; };
    for (const Relation& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialGrid grid;
        grid.maxCellsPerItem = c.maxCellsPerItem;
        grid.Begin(c.cellSize);
        for (std::uint32_t i = 0; i < items.size(); ++i) grid.Add(i, items[i], groupOf(i));
        grid.Build();
        std::set<Pair> plain;
        grid.ForEachPair(meets, [&](std::uint32_t a, std::uint32_t b) { plain.insert(Ordered(a, b)); });

        std::set<Pair> told;
        std::size_t written = 0;
        grid.ForEachPair(meets, related, written, [&](std::size_t& state, std::uint32_t a, std::uint32_t b, SpatialGrid::Exact, auto relation) {
            const std::uint32_t ga = std::min(groupOf(a), groupOf(b)), gb = std::max(groupOf(a), groupOf(b));
            EXPECT_EQ(bool(relation), related(ga, gb)) << a << " " << b;
            told.insert(Ordered(a, b));
            state += 1;
        });
        EXPECT_EQ(told, plain);
        EXPECT_EQ(written, plain.size());
        EXPECT_FALSE(plain.empty());
    }
}
