#pragma once
// Broadphase of the physics world: a uniform grid over the ground plane (x and z), rebuilt from
// scratch every step, so moving items cost the same as still ones.
//
// Each item goes into every cell its bounds cover. The entries are ordered by cell and, inside a
// cell, by the item's group: the items are put in group order by one counting pass, then their
// entries are placed straight into their cells' places by a second (linear in the items and the
// entries; no list of entries is built and then sorted), so a cell's entries sit side by side and
// no pair loop looks at another cell's. Groups let the caller rule out whole families of pairs
// before any is tested: `meets(groupA, groupB)` is asked once per pair of runs of a cell, never per
// pair of items. A pair sharing several cells is reported only from the first cell they share.
// Height is checked per pair: the game's world is laid out on the ground, so columns stay short.
// Items covering more than `maxCellsPerItem` cells skip the grid and are tested against every
// other item instead.
//
// The cell edge follows the items unless the caller fixes it: twice their mean width on the ground,
// widened when the cells over the items' extent would outnumber the entries by far. The bounds
// of the placed entries are kept as one array the pair loop streams through.
// Buffers are kept between builds: a steady-state step allocates nothing.

#include "engine/physics/Shapes.h"

#include <cstdint>
#include <vector>

namespace engine {

class SpatialGrid {
public:
    static constexpr std::uint32_t MaxGroups = 128; // groups are 0 .. MaxGroups - 1

    int maxCellsPerItem = 64; // larger items are tested against all others instead

    // Starts a new build with cells of `cellSize` world units (clamped to a small minimum); 0 or
    // less lets the grid choose from the items at Build.
    void Begin(float cellSize);
    // Adds an item by caller id with finite world bounds, in `group` (below MaxGroups).
    void Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group = 0);
    // Fills the cells; call once after the last Add and before ForEachPair.
    void Build();
    // Calls f(idA, idB) exactly once for each pair of items whose bounds touch or overlap and
    // whose groups meet (`meets(groupA, groupB)`, asked with groupA <= groupB).
    template <class Meets, class F>
    void ForEachPair(const Meets& meets, F&& f) const;
    // Every pair of touching items, whatever their groups.
    template <class F>
    void ForEachPair(F&& f) const
    {
        ForEachPair([](std::uint32_t, std::uint32_t) { return true; }, f);
    }

    std::size_t ItemCount() const { return _items.size(); }
    std::size_t CellEntryCount() const { return _ids.size(); } // item-in-cell records of the last build
    float CellSize() const { return _cell; }                   // the edge used by the last build

private:
    struct Box {
        float minX, maxX, minY, maxY, minZ, maxZ;
    };
    struct Item {
        std::uint32_t id;
        std::uint32_t group;
        Box box;
        std::int32_t cx0 = 0, cz0 = 0, cx1 = 0, cz1 = 0; // the cells it covers
        bool large = false;                              // kept out of the cells
    };
    // One run of a cell: the cell's entries [begin, end) of one group.
    struct Cell {
        std::int32_t cx, cz;
        std::uint32_t begin, end;
    };

    static bool Touch(const Box& a, const Box& b)
    {
        return a.minX <= b.maxX && b.minX <= a.maxX && a.minZ <= b.maxZ && b.minZ <= a.maxZ && a.minY <= b.maxY &&
               b.minY <= a.maxY;
    }
    std::int32_t CellOf(float v) const;
    float ChooseCellSize() const;
    // Puts the items' indices in group order (stably) into _byGroup.
    void OrderByGroup();
    // Places every entry at its cell's place; `cellIndex(cx, cz)` below `cellCount`.
    void PlaceByCell(std::int64_t x0, std::int64_t z0, std::int64_t depth, std::size_t cellCount);
    // The same order by comparison, for cells spread too far for a count per cell.
    void PlaceBySorting();
    void Place(std::size_t at, const Item& item);
    void SplitRuns(std::int32_t cx, std::int32_t cz, std::uint32_t begin, std::uint32_t end);
    template <class F>
    void PairsOfRuns(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, std::int32_t cx,
                     std::int32_t cz, F& f) const;

    float _fixedCell = 0; // 0: chosen at Build
    float _cell = 1;
    float _invCell = 1;
    std::vector<Item> _items;
    std::vector<std::uint32_t> _large; // items kept out of the cells
    // What Add saw, for the cell choice: the summed widths and the extent on the ground.
    double _widthSum = 0;
    float _spanMinX = 0, _spanMaxX = 0, _spanMinZ = 0, _spanMaxZ = 0;
    std::size_t _entryCount = 0;

    // Entries ordered by cell, then group: what the pair loop streams.
    std::vector<Box> _boxes;
    std::vector<std::uint32_t> _ids;
    std::vector<std::uint32_t> _groups;
    std::vector<std::int32_t> _firstX, _firstZ; // the item's first cell
    std::vector<Cell> _cells;                   // the runs of the non-empty cells, in order
    // Placing scratch.
    std::vector<std::uint32_t> _byGroup, _counts;
    struct Entry {
        std::int32_t cx, cz;
        std::uint32_t group, item;
    };
    std::vector<Entry> _sorted;
};

template <class F>
void SpatialGrid::PairsOfRuns(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1,
                              std::int32_t cx, std::int32_t cz, F& f) const
{
    const bool same = a0 == b0;
    for (std::uint32_t i = a0; i < a1; ++i) {
        const Box& a = _boxes[i];
        const std::int32_t ax = _firstX[i], az = _firstZ[i];
        for (std::uint32_t j = same ? i + 1 : b0; j < b1; ++j) {
            if (!Touch(a, _boxes[j])) continue;
            // Report from the first shared cell only.
            if (cx != std::max(ax, _firstX[j]) || cz != std::max(az, _firstZ[j])) continue;
            f(_ids[i], _ids[j]);
        }
    }
}

template <class Meets, class F>
void SpatialGrid::ForEachPair(const Meets& meets, F&& f) const
{
    // _cells holds one record per run; the runs of one cell are neighbours.
    for (std::size_t r = 0; r < _cells.size();) {
        std::size_t end = r + 1;
        while (end < _cells.size() && _cells[end].cx == _cells[r].cx && _cells[end].cz == _cells[r].cz) ++end;
        for (std::size_t i = r; i < end; ++i) {
            const Cell& a = _cells[i];
            const std::uint32_t ga = _groups[a.begin];
            for (std::size_t j = i; j < end; ++j) {
                const Cell& b = _cells[j];
                if (!meets(ga, _groups[b.begin])) continue;
                PairsOfRuns(a.begin, a.end, b.begin, b.end, a.cx, a.cz, f);
            }
        }
        r = end;
    }
    for (std::size_t k = 0; k < _large.size(); ++k) {
        const Item& a = _items[_large[k]];
        for (std::uint32_t j = 0; j < _items.size(); ++j) {
            const Item& c = _items[j];
            if (j == _large[k]) continue;
            // A pair of two large items goes once: from the one added first.
            if (c.large && j < _large[k]) continue;
            const bool meet = a.group <= c.group ? meets(a.group, c.group) : meets(c.group, a.group);
            if (meet && Touch(a.box, c.box)) f(a.id, c.id);
        }
    }
}

} // namespace engine
