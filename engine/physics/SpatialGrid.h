#pragma once
// Broadphase of the physics world: a uniform grid over the ground plane (x and z), rebuilt from
// scratch every step, so moving items cost the same as still ones.
//
// Items come in groups, and `meets(groupA, groupB)` says which groups' items may pair; it is asked
// once per pair of groups, never per pair of items. For two groups that meet, only the one with
// fewer items goes into cells: each item of the other looks up the cells and tests the entries
// there. An item no wider than a cell looks up one cell, that of its lowest corner, as the entries
// are widened for it; a wider one looks up every cell its bounds cover. A crowd of thousands
// against a few hundred thus costs one lookup per item of the crowd and puts no entry of it
// anywhere. A group that meets itself is put into cells and each of its items looks itself up.
// A pair is reported once however many cells its items share.
// Height is checked per pair: the game's world is laid out on the ground, so columns stay short.
// Items covering more than `maxCellsPerItem` cells stay out of the cells and are tested against
// every item of the groups they meet instead.
//
// The cell edge follows the items unless the caller fixes it: twice their mean width on the ground,
// widened when the cells over the items' extent would outnumber the items by far. A group's cells
// are numbered densely over that group's extent and widened again where it would otherwise need
// too many, so far-flung items never make a huge table.
// Buffers are kept between builds: a steady-state step allocates nothing.

#include "engine/physics/Shapes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// A cell's entries four at a time, and the tests of one item against all four without a branch
// per entry. The SSE2 forms are the ones the grid uses where it has them; the scalar forms give
// the same bits and stand in elsewhere.
namespace grid_lanes {

constexpr std::uint32_t Lanes = 4;

struct Box {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

// A block holds its entries' bounds side by side, so one lookup tests four entries at a time, and
// beside them their round shapes, which a sphere's lookup tests with them (the radius is NaN for
// an entry that is not round): a lookup reads one run of lines.
struct alignas(64) Block {
    float minX[Lanes], maxX[Lanes], minY[Lanes], maxY[Lanes], minZ[Lanes], maxZ[Lanes];
    float ax[Lanes], ay[Lanes], az[Lanes], abX[Lanes], abY[Lanes], abZ[Lanes], abSqrLength[Lanes], radius[Lanes];
    std::uint32_t item[Lanes]; // index in the group-ordered items
    std::uint32_t id[Lanes];   // the item's caller id, read with the bounds rather than through the item
};

// Puts an entry (or, with an inside-out box, nothing) at `lane` of a block; no `round`: not round.
void SetLane(Block& block, std::uint32_t lane, const Box& box, std::uint32_t item, std::uint32_t id, const RoundShape* round);

// Which of a block's entries touch `box`: bit k for entry k.
inline std::uint32_t TouchMask(const Box& box, const Block& block);
inline std::uint32_t TouchMaskScalar(const Box& box, const Block& block);
// Of the entries in `lanes`, which are round and which of those overlap the sphere `point`: bits
// of the round ones in `known`, of the overlapping ones in the result. The sphere against a
// capsule as ShapesOverlap tests it, to the bit (a sphere is a capsule whose segment is a point).
inline std::uint32_t OverlapMask(const RoundShape& point, const Block& block, std::uint32_t lanes, std::uint32_t& known);
inline std::uint32_t OverlapMaskScalar(const RoundShape& point, const Block& block, std::uint32_t lanes, std::uint32_t& known);

} // namespace grid_lanes

// The cell of a coordinate on a grid of edge 1 / invCell: its floor, far-off values sharing the
// edge cells at +-1e9 rather than overflowing. Entries and lookups find their cells with the same
// functions, so a corner is always in the cell its entries were put into.
namespace grid_cells {

struct Cell {
    std::int32_t x, z;
};

// One coordinate, in plain arithmetic (truncation, then a step down where that went up).
inline std::int32_t CellOf(float v, float invCell);
// Both coordinates of a point at once, each exactly as CellOf gives it.
inline Cell CellsOf(float x, float z, float invCell);

} // namespace grid_cells

class SpatialGrid {
public:
    static constexpr std::uint32_t MaxGroups = 128; // groups are 0 .. MaxGroups - 1

    int maxCellsPerItem = 64; // larger items are tested against all others instead

    // Starts a new build with cells of `cellSize` world units (clamped to a small minimum); 0 or
    // less lets the grid choose from the items at Build.
    void Begin(float cellSize);
    // Adds an item by caller id with finite world bounds, in `group` (below MaxGroups). `round`,
    // when given, is the item's exact shape; it must stay in place until the last ForEachPair.
    // `point`: the round shape's segment is a point (a sphere), said by a caller that knows it.
    void Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group = 0, const RoundShape* round = nullptr);
    void Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group, const RoundShape* round, bool point);
    // Orders the items by group; call once after the last Add and before ForEachPair. Items that
    // came group by group (each group's in one unbroken run, in any order of groups) stay where
    // Add put them.
    void Build();

    // What the grid found of a pair's exact shapes. Where one item is round with a point for its
    // core (a sphere) and the other round too, it tests them as ShapesOverlap does, to the bit,
    // four entries at a time, and keeps a pair it finds apart to itself; any other pair is left
    // to the caller.
    enum class Exact { Unknown, Overlap };
    // Calls f(idA, idB, exact), or f(idA, idB), exactly once for each pair of items whose bounds
    // touch or overlap and whose groups meet (`meets(groupA, groupB)`, asked with groupA <= groupB),
    // but for the pairs whose exact shapes it found apart. Returns the number of pairs whose bounds
    // touch, those found apart included.
    template <class Meets, class F>
    std::size_t ForEachPair(const Meets& meets, F&& f);
    // Every pair of touching items, whatever their groups.
    template <class F>
    std::size_t ForEachPair(F&& f)
    {
        return ForEachPair([](std::uint32_t, std::uint32_t) { return true; }, f);
    }
    // The same pairs, as f(state, idA, idB, exact, related). `state` is what f writes through (a
    // cursor into the caller's list, say): the search keeps a copy of it in its loops, where it can
    // stay in registers as a reference could not, and hands the copy back before it returns.
    // `related` is std::true_type where `related(groupA, groupB)` said the two groups' items may
    // belong together (and f must tell them apart), std::false_type elsewhere, so f's test for it
    // is compiled only into the loops that need it.
    template <class Meets, class Related, class State, class F>
    std::size_t ForEachPair(const Meets& meets, const Related& related, State& state, F&& f);

    std::size_t ItemCount() const { return _items.size(); }
    float CellSize() const { return _cell; } // the edge chosen by the last build

private:
    using Box = grid_lanes::Box;
    using Block = grid_lanes::Block;
    static constexpr std::uint32_t Lanes = grid_lanes::Lanes;
    struct Item {
        Box box;
        std::uint32_t id;
        std::uint16_t group;
        bool point;  // round, its segment a point (a sphere): tested exactly against round entries
        const RoundShape* round;
    };
    // A group's items in cells: the entries of cell c are the blocks blocks[cellStart[c] ..
    // cellStart[c + 1]), four entries to a block, the last block of a cell filled up with entries
    // that touch nothing. Each item covers the cells of its box widened towards -x and -z by the
    // widest narrow item that looks it up, so a narrow item finds every item it touches in the
    // cell of its own lowest corner alone, and meets each there once.
    struct Cells {
        std::uint64_t build = 0;      // the build these cells belong to; older ones are stale
        std::uint64_t reachBuild = 0; // the build of the widening below
        float reachX = 0, reachZ = 0; // the widening, known before the cells are filled
        float invCell = 1;            // 1 / the cell edge: the build's, widened for a far-flung group
        std::int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1; // covered cells; empty while x1 < x0
        std::vector<std::uint32_t> cellStart;
        std::vector<Block> blocks;
        std::vector<std::uint32_t> filled; // per cell, entries placed so far: scratch of Fill
        std::vector<std::uint32_t> large; // items kept out of the cells
        std::vector<std::uint32_t> seen;  // per item of the group: the last query that reported it
    };
    struct Span {
        std::int32_t x0, z0, x1, z1;
    };
    // What a narrow item's lookup reads of a group's cells, copied out of them so that the lookup
    // loop keeps it in registers while it stores found pairs.
    struct CellTable {
        const std::uint32_t* cellStart;
        const Block* blocks;
        float invCell;
        std::int32_t x0, z0;
        std::uint32_t width, depth; // cells along x and z
        static constexpr std::uint32_t None = ~0u;
        // The cell of the box's lowest corner, or None outside the table.
        std::uint32_t CellOfCorner(const Box& box) const
        {
            const grid_cells::Cell cell = grid_cells::CellsOf(box.minX, box.minZ, invCell);
            const auto cx = static_cast<std::uint32_t>(cell.x - x0);
            const auto cz = static_cast<std::uint32_t>(cell.z - z0);
            return cx < width && cz < depth ? cx * depth + cz : None;
        }
    };
    static CellTable TableOf(const Cells& cells)
    {
        return {cells.cellStart.data(), cells.blocks.data(), cells.invCell, cells.x0, cells.z0,
                static_cast<std::uint32_t>(cells.x1 - cells.x0 + 1), static_cast<std::uint32_t>(cells.z1 - cells.z0 + 1)};
    }
    // What a group's items are like, from Build.
    struct GroupShape {
        float narrowX = 0, narrowZ = 0; // the widest of its narrow items (no wider than a cell)
        bool allNarrow = false;         // no item wider than a cell
    };
    // What Add saw of a group's items.
    struct GroupIntake {
        std::uint32_t count = 0;
        float widestX = 0, widestZ = 0; // of all its items
    };

    static bool Touch(const Box& a, const Box& b)
    {
        return a.minX <= b.maxX && b.minX <= a.maxX && a.minZ <= b.maxZ && b.minZ <= a.maxZ && a.minY <= b.maxY &&
               b.minY <= a.maxY;
    }
    static Span SpanOf(const Box& box, float invCell);
    float ChooseCellSize() const;
    // No wider than a cell: looks up the one cell of its lowest corner.
    bool Narrow(const Box& b) const { return b.maxX - b.minX <= _cell && b.maxZ - b.minZ <= _cell; }
    std::uint32_t GroupBegin(std::uint32_t g) const { return _groupBegin[g]; }
    std::uint32_t GroupEnd(std::uint32_t g) const { return _groupEnd[g]; }
    std::uint32_t GroupSize(std::uint32_t g) const { return _groupEnd[g] - _groupBegin[g]; }
    // Add met an item of another group than the one before.
    void StartRun(std::uint32_t group);
    // Group `g` is looked up by the items of `query`: its cells widen for them.
    void LookedUpBy(std::uint32_t g, std::uint32_t query);
    // Puts group `g` into its cells, once per build.
    Cells& Fill(std::uint32_t g);
    // Which entries a lookup meets: every one that touches, or only those not found apart.
    enum class Meet { Touching, NotApart };
    // visit(item, id, exact, apart) for each entry of the blocks [from, to) that touches `item` (or,
    // by `meet`, each of them not found apart), in order; returns how many touch.
    template <Meet meet = Meet::Touching, class Visit>
    static std::uint32_t EachTouchingIn(const Block* from, const Block* to, const Item& item, Visit&& visit);
    // The same for the cells [s.x0 .. s.x1] x [s.z0 .. s.z1] (inside the group's), row by row.
    template <class Visit>
    static void EachTouching(const Cells& cells, const Span& s, const Item& item, Visit&& visit);
    // The same for the one cell of a narrow item's lowest corner; nothing outside the table.
    template <Meet meet = Meet::Touching, class Visit>
    static std::uint32_t EachTouchingCorner(const CellTable& table, const Item& item, Visit&& visit)
    {
        const std::uint32_t c = table.CellOfCorner(item.box);
        if (c == CellTable::None) return 0;
        return EachTouchingIn<meet>(table.blocks + table.cellStart[c], table.blocks + table.cellStart[c + 1], item, visit);
    }
    // Every touching pair inside group `g`; returns their number. f(state, idA, idB, exact, related)
    // with `state` a local copy, handed back at the end.
    template <bool related, class State, class F>
    std::size_t PairsWithin(std::uint32_t g, State& state, F& f);
    // Every touching pair of an item of `query` and one of `binned` (the smaller group); returns
    // their number. f as for PairsWithin.
    template <bool related, class State, class F>
    std::size_t PairsAcross(std::uint32_t binned, std::uint32_t query, State& state, F& f);
    // Calls each(item, isLarge) for the group's items [begin, end) in order, the large ones only when asked.
    template <class Each>
    static void EachItem(const Cells& cells, std::uint32_t begin, std::uint32_t end, bool withLarge, Each&& each);

    float _fixedCell = 0; // 0: chosen at Build
    float _cell = 1;
    std::vector<Item> _added;  // in the order of Add
    std::vector<Item> _items;  // group by group, each in the order of Add; _added's own buffer when that was so
    std::array<std::uint32_t, MaxGroups> _groupBegin{}, _groupEnd{}; // a group's items in _items
    std::array<GroupShape, MaxGroups> _shapes{};
    std::array<GroupIntake, MaxGroups> _intake{};
    std::vector<std::uint32_t> _groupsUsed; // the groups with items, ascending
    std::uint32_t _runGroup = MaxGroups; // the group of the last item added
    bool _inRuns = true;                 // so far each group's items came in one unbroken run
    // What Add saw, for the cell choice: the summed widths and the extent on the ground.
    double _widthSum = 0;
    float _spanMinX = 0, _spanMaxX = 0, _spanMinZ = 0, _spanMaxZ = 0; // inverted while nothing is added
    std::uint64_t _build = 0;
    std::uint32_t _query = 0; // rises at every wide item looked up in a build
    std::array<Cells, MaxGroups> _cells;
};

inline void SpatialGrid::Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group, const RoundShape* round)
{
    Add(id, bounds, group, round, round && round->ab.x == 0 && round->ab.y == 0 && round->ab.z == 0);
}

inline void SpatialGrid::Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group, const RoundShape* round, bool point)
{
    assert(group < MaxGroups && "SpatialGrid::Add: the group must be below MaxGroups");
    assert((!point || (round && round->ab == Vector3::Zero())) && "SpatialGrid::Add: a point's round shape has no segment");
    group = std::min(group, MaxGroups - 1);
    const Vector3 min = bounds.Min(), max = bounds.Max();
    _spanMinX = std::min(_spanMinX, min.x);
    _spanMaxX = std::max(_spanMaxX, max.x);
    _spanMinZ = std::min(_spanMinZ, min.z);
    _spanMaxZ = std::max(_spanMaxZ, max.z);
    const float wideX = max.x - min.x, wideZ = max.z - min.z;
    _widthSum += std::max(wideX, wideZ);
    if (group != _runGroup) StartRun(group);
    GroupIntake& intake = _intake[group];
    intake.count += 1;
    intake.widestX = std::max(intake.widestX, wideX);
    intake.widestZ = std::max(intake.widestZ, wideZ);
    _added.push_back({{min.x, max.x, min.y, max.y, min.z, max.z}, id, static_cast<std::uint16_t>(group), point, round});
}

inline SpatialGrid::Span SpatialGrid::SpanOf(const Box& box, float invCell)
{
    const grid_cells::Cell low = grid_cells::CellsOf(box.minX, box.minZ, invCell);
    const grid_cells::Cell high = grid_cells::CellsOf(box.maxX, box.maxZ, invCell);
    return {low.x, low.z, high.x, high.z};
}

inline std::int32_t grid_cells::CellOf(float v, float invCell)
{
    // Truncation then a step down for negatives is floor without a library call.
    const float c = Clamp(v * invCell, -1e9f, 1e9f);
    // The step down is arithmetic: items either side of zero would make it a branch of no pattern.
    const auto i = static_cast<std::int32_t>(c);
    return i - static_cast<std::int32_t>(static_cast<float>(i) > c);
}

inline grid_cells::Cell grid_cells::CellsOf(float x, float z, float invCell)
{
#if defined(__SSE2__)
    // CellOf's steps on two lanes at once, without the branches its scalar clamps compile to. The
    // bounds come first in max and min so that, as in the scalar form, a NaN passes unclamped.
    const __m128 v = _mm_mul_ps(_mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(z)), _mm_set1_ps(invCell));
    const __m128 c = _mm_min_ps(_mm_set1_ps(1e9f), _mm_max_ps(_mm_set1_ps(-1e9f), v));
    const __m128i i = _mm_cvttps_epi32(c);
    // A lane's compare is all ones (-1) where the truncation went up.
    const __m128i floor = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), c)));
    return {_mm_cvtsi128_si32(floor), _mm_cvtsi128_si32(_mm_srli_si128(floor, 4))};
#else
    return {CellOf(x, invCell), CellOf(z, invCell)};
#endif
}

namespace grid_lanes {

inline std::uint32_t TouchMaskScalar(const Box& a, const Block& b)
{
    std::uint32_t mask = 0;
    for (std::uint32_t k = 0; k < Lanes; ++k) {
        const bool touch = (a.minX <= b.maxX[k]) & (b.minX[k] <= a.maxX) & (a.minZ <= b.maxZ[k]) & (b.minZ[k] <= a.maxZ) &
                           (a.minY <= b.maxY[k]) & (b.minY[k] <= a.maxY);
        mask |= static_cast<std::uint32_t>(touch) << k;
    }
    return mask;
}

inline std::uint32_t OverlapMaskScalar(const RoundShape& p, const Block& b, std::uint32_t lanes, std::uint32_t& known)
{
    known = 0;
    std::uint32_t overlap = 0;
    for (std::uint32_t k = 0; k < Lanes; ++k) {
        if (!((lanes >> k) & 1u) || b.radius[k] != b.radius[k]) continue;
        known |= 1u << k;
        const Vector3 a{b.ax[k], b.ay[k], b.az[k]}, ab{b.abX[k], b.abY[k], b.abZ[k]};
        const float reach = p.radius + b.radius[k];
        if ((ClosestPointAlong(p.a, a, ab, b.abSqrLength[k]) - p.a).SqrLength() <= reach * reach) overlap |= 1u << k;
    }
    return overlap;
}

inline std::uint32_t TouchMask(const Box& a, const Block& b)
{
#if defined(__SSE2__)
    // The same comparisons as the scalar form, four entries at once.
    __m128 m = _mm_cmple_ps(_mm_set1_ps(a.minX), _mm_load_ps(b.maxX));
    m = _mm_and_ps(m, _mm_cmple_ps(_mm_load_ps(b.minX), _mm_set1_ps(a.maxX)));
    m = _mm_and_ps(m, _mm_cmple_ps(_mm_set1_ps(a.minZ), _mm_load_ps(b.maxZ)));
    m = _mm_and_ps(m, _mm_cmple_ps(_mm_load_ps(b.minZ), _mm_set1_ps(a.maxZ)));
    m = _mm_and_ps(m, _mm_cmple_ps(_mm_set1_ps(a.minY), _mm_load_ps(b.maxY)));
    m = _mm_and_ps(m, _mm_cmple_ps(_mm_load_ps(b.minY), _mm_set1_ps(a.maxY)));
    return static_cast<std::uint32_t>(_mm_movemask_ps(m));
#else
    return TouchMaskScalar(a, b);
#endif
}

inline std::uint32_t OverlapMask(const RoundShape& p, const Block& b, std::uint32_t lanes, std::uint32_t& known)
{
#if defined(__SSE2__)
    // Lane by lane in the scalar form's order of operations: the closest point of the segment to
    // the sphere's centre, then its squared distance against the reach.
    const __m128 radius = _mm_load_ps(b.radius);
    known = lanes & static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpord_ps(radius, radius)));
    const __m128 px = _mm_set1_ps(p.a.x), py = _mm_set1_ps(p.a.y), pz = _mm_set1_ps(p.a.z);
    const __m128 ax = _mm_load_ps(b.ax), ay = _mm_load_ps(b.ay), az = _mm_load_ps(b.az);
    const __m128 abX = _mm_load_ps(b.abX), abY = _mm_load_ps(b.abY), abZ = _mm_load_ps(b.abZ);
    const __m128 length = _mm_load_ps(b.abSqrLength);
    const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(px, ax), abX), _mm_mul_ps(_mm_sub_ps(py, ay), abY)),
                                    _mm_mul_ps(_mm_sub_ps(pz, az), abZ));
    __m128 t = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), _mm_div_ps(along, length)));
    // A segment too short to divide by is its start.
    t = _mm_andnot_ps(_mm_cmple_ps(length, _mm_set1_ps(1e-12f)), t);
    const __m128 dx = _mm_sub_ps(_mm_add_ps(ax, _mm_mul_ps(abX, t)), px);
    const __m128 dy = _mm_sub_ps(_mm_add_ps(ay, _mm_mul_ps(abY, t)), py);
    const __m128 dz = _mm_sub_ps(_mm_add_ps(az, _mm_mul_ps(abZ, t)), pz);
    const __m128 sqrDistance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 reach = _mm_add_ps(_mm_set1_ps(p.radius), radius);
    return known & static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmple_ps(sqrDistance, _mm_mul_ps(reach, reach))));
#else
    return OverlapMaskScalar(p, b, lanes, known);
#endif
}

} // namespace grid_lanes

template <SpatialGrid::Meet meet, class Visit>
std::uint32_t SpatialGrid::EachTouchingIn(const Block* from, const Block* to, const Item& item, Visit&& visit)
{
    // Eight blocks' touch bits and exact answers go into one word each before any entry is met:
    // whether a block touches anything is data, a branch the predictor cannot learn.
    constexpr std::ptrdiff_t Run = 8;
    const Box& box = item.box;
    std::uint32_t touching = 0;
    while (from != to) {
        const Block* const end = to - from > Run ? from + Run : to;
        std::uint32_t touch = 0, known = 0, overlap = 0;
        for (const Block* block = from; block != end; ++block) {
            const auto shift = static_cast<std::uint32_t>(block - from) * Lanes;
            const std::uint32_t mask = grid_lanes::TouchMask(box, *block);
            touch |= mask << shift;
            // The four bits counted without a table or a library call.
            const std::uint32_t twos = mask - ((mask >> 1) & 5u);
            touching += (twos & 3u) + (twos >> 2);
            if (item.point) {
                std::uint32_t k = 0;
                overlap |= grid_lanes::OverlapMask(*item.round, *block, mask, k) << shift;
                known |= k << shift;
            }
        }
        const std::uint32_t apart = known & ~overlap;
        // Left out here, the pairs found apart cost no branch on the answer in the caller.
        for (std::uint32_t met = meet == Meet::NotApart ? touch & ~apart : touch; met != 0; met &= met - 1) {
            const auto bit = static_cast<std::uint32_t>(__builtin_ctz(met));
            const Block& block = from[bit / Lanes];
            const std::uint32_t lane = bit % Lanes;
            const std::uint32_t one = 1u << bit;
            visit(block.item[lane], block.id[lane], (known & one) ? Exact::Overlap : Exact::Unknown, (apart & one) != 0);
        }
        from = end;
    }
    return touching;
}

template <class Visit>
void SpatialGrid::EachTouching(const Cells& cells, const Span& s, const Item& item, Visit&& visit)
{
    const auto depth = static_cast<std::uint32_t>(cells.z1 - cells.z0 + 1);
    for (std::int32_t cx = s.x0; cx <= s.x1; ++cx) {
        // A row's cells are neighbours in the table, so its blocks are one run.
        const std::uint32_t row = static_cast<std::uint32_t>(cx - cells.x0) * depth;
        const std::uint32_t from = cells.cellStart[row + static_cast<std::uint32_t>(s.z0 - cells.z0)];
        const std::uint32_t to = cells.cellStart[row + static_cast<std::uint32_t>(s.z1 - cells.z0) + 1];
        EachTouchingIn(cells.blocks.data() + from, cells.blocks.data() + to, item, visit);
    }
}

template <class Each>
void SpatialGrid::EachItem(const Cells& cells, std::uint32_t begin, std::uint32_t end, bool withLarge, Each&& each)
{
    std::size_t nextLarge = 0; // the large items come in item order
    for (std::uint32_t i = begin; i < end; ++i) {
        const bool large = nextLarge < cells.large.size() && cells.large[nextLarge] == i;
        nextLarge += large ? 1 : 0;
        if (withLarge || !large) each(i, large);
    }
}

template <bool related, class State, class F>
std::size_t SpatialGrid::PairsWithin(std::uint32_t g, State& state, F& f)
{
    Cells& cells = Fill(g);
    const CellTable table = TableOf(cells);
    std::size_t pairs = 0;
    State local = state;
    const auto found = [&f, &pairs, &local](std::uint32_t a, std::uint32_t b, Exact exact, bool apart) __attribute__((always_inline)) {
        pairs += 1;
        if (!apart) f(local, a, b, exact, std::bool_constant<related>{});
    };
    const std::uint32_t begin = GroupBegin(g), end = GroupEnd(g);
    EachItem(cells, begin, end, false, [&](std::uint32_t i, bool) {
        const Item& a = _items[i];
        if (Narrow(a.box)) {
            // Each pair from its earlier item.
            EachTouchingCorner(table, a, [&](std::uint32_t item, std::uint32_t id, Exact exact, bool apart) {
                if (item > i) found(a.id, id, exact, apart);
            });
            return;
        }
        const std::uint32_t stamp = ++_query;
        EachTouching(cells, SpanOf(a.box, cells.invCell), a, [&](std::uint32_t item, std::uint32_t id, Exact exact, bool apart) {
            if (item <= i || cells.seen[item - begin] == stamp) return;
            cells.seen[item - begin] = stamp;
            found(a.id, id, exact, apart);
        });
    });
    for (std::size_t l = 0; l < cells.large.size(); ++l) {
        const Item& big = _items[cells.large[l]];
        // A pair of two large items goes once: from the earlier.
        EachItem(cells, begin, end, true, [&](std::uint32_t j, bool large) {
            if (large && j <= cells.large[l]) return;
            if (Touch(big.box, _items[j].box)) found(big.id, _items[j].id, Exact::Unknown, false);
        });
    }
    state = local;
    return pairs;
}

template <bool related, class State, class F>
std::size_t SpatialGrid::PairsAcross(std::uint32_t binned, std::uint32_t query, State& state, F& f)
{
    Cells& cells = Fill(binned);
    const CellTable table = TableOf(cells);
    const bool anyCells = cells.x1 >= cells.x0; // false: every item of the group is large
    // A crowd of small items against cells of small ones, as a volley against a horde: one lookup
    // each, without the tests that the groups' shapes rule out (the loop is split on this).
    const bool onlyNarrow = anyCells && cells.large.empty() && _shapes[query].allNarrow;
    std::size_t pairs = 0;
    State local = state;
    const auto found = [&f, &pairs, &local](std::uint32_t a, std::uint32_t b, Exact exact, bool apart) __attribute__((always_inline)) {
        pairs += 1;
        if (!apart) f(local, a, b, exact, std::bool_constant<related>{});
    };
    const std::uint32_t begin = GroupBegin(binned), end = GroupEnd(binned);
    for (std::uint32_t q = GroupBegin(query); q < GroupEnd(query); ++q) {
        const Item& a = _items[q];
        if (!onlyNarrow) {
            for (const std::uint32_t big : cells.large)
                if (Touch(a.box, _items[big].box)) found(a.id, _items[big].id, Exact::Unknown, false);
            if (!anyCells) continue;
        }
        if (onlyNarrow || Narrow(a.box)) {
            // Each entry of the cell is met once: the touching ones are counted as they are tested.
            pairs += EachTouchingCorner<Meet::NotApart>(table, a, [&](std::uint32_t, std::uint32_t id, Exact exact, bool) __attribute__((always_inline)) {
                f(local, a.id, id, exact, std::bool_constant<related>{});
            });
            continue;
        }
        Span s = SpanOf(a.box, cells.invCell);
        s = {std::max(s.x0, cells.x0), std::max(s.z0, cells.z0), std::min(s.x1, cells.x1), std::min(s.z1, cells.z1)};
        if (s.x1 < s.x0 || s.z1 < s.z0) continue; // beside every entry
        const std::int64_t covered = (static_cast<std::int64_t>(s.x1) - s.x0 + 1) * (static_cast<std::int64_t>(s.z1) - s.z0 + 1);
        if (covered > maxCellsPerItem) {
            // A large query: the group's items one by one rather than its many cells.
            EachItem(cells, begin, end, false, [&](std::uint32_t j, bool) {
                if (Touch(a.box, _items[j].box)) found(a.id, _items[j].id, Exact::Unknown, false);
            });
            continue;
        }
        const std::uint32_t stamp = ++_query;
        EachTouching(cells, s, a, [&](std::uint32_t item, std::uint32_t id, Exact exact, bool apart) {
            if (cells.seen[item - begin] == stamp) return;
            cells.seen[item - begin] = stamp;
            found(a.id, id, exact, apart);
        });
    }
    state = local;
    return pairs;
}

template <class Meets, class F>
std::size_t SpatialGrid::ForEachPair(const Meets& meets, F&& f)
{
    struct NoState {};
    NoState none;
    return ForEachPair(meets, [](std::uint32_t, std::uint32_t) { return false; }, none,
                       [&f](NoState&, std::uint32_t a, std::uint32_t b, Exact exact, auto) __attribute__((always_inline)) {
                           if constexpr (std::is_invocable_v<F&, std::uint32_t, std::uint32_t, Exact>)
                               f(a, b, exact);
                           else
                               f(a, b);
                       });
}

template <class Meets, class Related, class State, class F>
std::size_t SpatialGrid::ForEachPair(const Meets& meets, const Related& related, State& state, F&& f)
{
    // Which group goes into cells for which: the smaller of two, a group meeting itself for itself.
    const auto eachMeeting = [&](auto&& visit) {
        for (std::size_t i = 0; i < _groupsUsed.size(); ++i)
            for (std::size_t j = i; j < _groupsUsed.size(); ++j) {
                const std::uint32_t ga = _groupsUsed[i], gb = _groupsUsed[j];
                if (!meets(ga, gb)) continue;
                if (GroupSize(gb) < GroupSize(ga))
                    visit(gb, ga);
                else
                    visit(ga, gb);
            }
    };
    eachMeeting([this](std::uint32_t binned, std::uint32_t query) { LookedUpBy(binned, query); });
    std::size_t pairs = 0;
    eachMeeting([&](std::uint32_t binned, std::uint32_t query) {
        const bool within = binned == query;
        if (related(std::min(binned, query), std::max(binned, query)))
            pairs += within ? PairsWithin<true>(binned, state, f) : PairsAcross<true>(binned, query, state, f);
        else
            pairs += within ? PairsWithin<false>(binned, state, f) : PairsAcross<false>(binned, query, state, f);
    });
    return pairs;
}

} // namespace engine
