#pragma once
// Broadphase of the physics world: a uniform grid over the ground plane (x and z), rebuilt from
// scratch every step, so moving items cost the same as still ones. Each item goes into every
// cell its bounds cover; the cells are a hash table filled by a counting sort, and a pair sharing
// several cells is reported only from the first cell they share. Height is checked per pair: the
// game's world is laid out on the ground, so columns stay short. Items covering more than
// `maxCellsPerItem` cells skip the grid and are tested against every other item instead.
// Buffers are kept between builds: a steady-state step allocates nothing.

#include "engine/physics/Shapes.h"

#include <cstdint>
#include <vector>

namespace engine {

class SpatialGrid {
public:
    int maxCellsPerItem = 64; // larger items are tested against all others instead

    // Starts a new build with cells of `cellSize` world units (clamped to a small minimum).
    void Begin(float cellSize);
    // Adds an item by caller id with finite world bounds.
    void Add(std::uint32_t id, const Bounds& bounds);
    // Fills the cells; call once after the last Add and before ForEachPair.
    void Build();
    // Calls f(idA, idB) exactly once for each pair of items whose bounds touch or overlap.
    template <class F>
    void ForEachPair(F&& f) const;

    std::size_t ItemCount() const { return _items.size(); }
    std::size_t CellEntryCount() const { return _sorted.size(); } // item-in-cell records of the last build

private:
    struct Item {
        std::uint32_t id;
        bool large; // kept out of the cells
        Vector3 min, max;
    };
    // One item in one cell. It carries the item's bounds and first cell so that the pair loop
    // reads the sorted entries in order and never jumps back to the items.
    struct Entry {
        std::int32_t cx, cz;
        std::int32_t cx0, cz0; // the item's first cell
        std::uint32_t id;
        std::uint32_t bucket;
        Vector3 min, max;
    };

    template <class A, class B>
    static bool Touch(const A& a, const B& b)
    {
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
               a.min.z <= b.max.z && b.min.z <= a.max.z;
    }
    std::int32_t CellOf(float v) const;
    std::uint32_t BucketOf(std::int32_t cx, std::int32_t cz) const;

    float _invCell = 1;
    int _shift = 60;
    std::vector<Item> _items;
    std::vector<std::uint32_t> _large; // items kept out of the cells
    std::vector<Entry> _entries;
    std::vector<Entry> _sorted; // entries grouped by bucket
    std::vector<std::uint32_t> _starts; // first sorted entry of each bucket; one extra at the end
    std::vector<std::uint32_t> _cursor;
};

template <class F>
void SpatialGrid::ForEachPair(F&& f) const
{
    const std::size_t buckets = _starts.empty() ? 0 : _starts.size() - 1;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t begin = _starts[b], end = _starts[b + 1];
        for (std::uint32_t i = begin; i + 1 < end; ++i) {
            const Entry& a = _sorted[i];
            for (std::uint32_t j = i + 1; j < end; ++j) {
                const Entry& c = _sorted[j];
                if (c.cx != a.cx || c.cz != a.cz) continue; // another cell in the same bucket
                // Report from the first shared cell only.
                if (a.cx != std::max(a.cx0, c.cx0) || a.cz != std::max(a.cz0, c.cz0)) continue;
                if (Touch(a, c)) f(a.id, c.id);
            }
        }
    }
    for (std::size_t k = 0; k < _large.size(); ++k) {
        const Item& a = _items[_large[k]];
        for (std::uint32_t j = 0; j < _items.size(); ++j) {
            const Item& c = _items[j];
            if (&c == &a) continue;
            // A pair of two large items goes once: from the one added first.
            if (c.large && j < _large[k]) continue;
            if (Touch(a, c)) f(a.id, c.id);
        }
    }
}

} // namespace engine
