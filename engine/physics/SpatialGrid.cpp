#include "engine/physics/SpatialGrid.h"

#include "engine/physics/ScratchBuffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr float MinCell = 1e-3f;

} // namespace

void SpatialGrid::Begin(float cellSize)
{
    _fixedCell = std::isfinite(cellSize) && cellSize > 0 ? std::max(cellSize, MinCell) : 0.0f;
    _items.clear();
    _large.clear();
    _widthSum = 0;
    _entryCount = 0;
    _boxes.clear();
    _ids.clear();
    _groups.clear();
    _firstX.clear();
    _firstZ.clear();
    _cells.clear();
}

std::int32_t SpatialGrid::CellOf(float v) const
{
    // Far-off items share the edge cells rather than overflow. Truncation then a step down for
    // negatives is floor without a library call.
    const float c = Clamp(v * _invCell, -1e9f, 1e9f);
    const auto i = static_cast<std::int32_t>(c);
    return static_cast<float>(i) > c ? i - 1 : i;
}

void SpatialGrid::Add(std::uint32_t id, const Bounds& bounds, std::uint32_t group)
{
    assert(group < MaxGroups && "SpatialGrid::Add: the group must be below MaxGroups");
    const Vector3 min = bounds.Min(), max = bounds.Max();
    const float wasMinX = _items.empty() ? min.x : _spanMinX, wasMinZ = _items.empty() ? min.z : _spanMinZ;
    const float wasMaxX = _items.empty() ? max.x : _spanMaxX, wasMaxZ = _items.empty() ? max.z : _spanMaxZ;
    _spanMinX = std::min(wasMinX, min.x);
    _spanMaxX = std::max(wasMaxX, max.x);
    _spanMinZ = std::min(wasMinZ, min.z);
    _spanMaxZ = std::max(wasMaxZ, max.z);
    _widthSum += std::max(max.x - min.x, max.z - min.z);
    _items.push_back({id, std::min(group, MaxGroups - 1), {min.x, max.x, min.y, max.y, min.z, max.z}});
}

float SpatialGrid::ChooseCellSize() const
{
    if (_fixedCell > 0) return _fixedCell;
    if (_items.empty()) return 1.0f;
    // Twice the mean width keeps most items in one to four cells and a cell's pairs few.
    double cell = std::max(2.0 * _widthSum / static_cast<double>(_items.size()), static_cast<double>(MinCell));
    // Sparse items over a wide field: no more cells than a few per item, so the cell array stays
    // linear in the items.
    const double area = (static_cast<double>(_spanMaxX) - _spanMinX) * (static_cast<double>(_spanMaxZ) - _spanMinZ);
    const double most = 4.0 * static_cast<double>(_items.size()) + 64.0;
    if (area / (cell * cell) > most) cell = std::sqrt(area / most);
    return static_cast<float>(std::min(cell, 1e30));
}

void SpatialGrid::Build()
{
    _cell = ChooseCellSize();
    _invCell = 1.0f / _cell;
    // The span of the cells in use; stays inverted while no item is in the cells.
    std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), z0 = x0;
    std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), z1 = x1;
    for (std::uint32_t k = 0; k < _items.size(); ++k) {
        Item& item = _items[k];
        item.cx0 = CellOf(item.box.minX);
        item.cz0 = CellOf(item.box.minZ);
        item.cx1 = CellOf(item.box.maxX);
        item.cz1 = CellOf(item.box.maxZ);
        const std::int64_t cells = (static_cast<std::int64_t>(item.cx1) - item.cx0 + 1) *
                                   (static_cast<std::int64_t>(item.cz1) - item.cz0 + 1);
        item.large = cells > maxCellsPerItem;
        if (item.large) {
            _large.push_back(k);
            continue;
        }
        x0 = std::min(x0, item.cx0);
        x1 = std::max(x1, item.cx1);
        z0 = std::min(z0, item.cz0);
        z1 = std::max(z1, item.cz1);
        _entryCount += static_cast<std::size_t>(cells);
    }
    if (_entryCount == 0) return;
    ResizeScratch(_boxes, _entryCount);
    ResizeScratch(_ids, _entryCount);
    ResizeScratch(_groups, _entryCount);
    ResizeScratch(_firstX, _entryCount);
    ResizeScratch(_firstZ, _entryCount);
    const std::int64_t width = static_cast<std::int64_t>(x1) - x0 + 1, depth = static_cast<std::int64_t>(z1) - z0 + 1;
    const std::int64_t cells = width * depth;
    if (cells <= static_cast<std::int64_t>(4 * _entryCount + 1024)) {
        OrderByGroup();
        PlaceByCell(x0, z0, depth, static_cast<std::size_t>(cells));
    } else {
        PlaceBySorting(); // only a broken or huge layout gets here
    }
}

void SpatialGrid::OrderByGroup()
{
    FillScratch(_counts, MaxGroups + 1, 0u);
    for (const Item& item : _items) _counts[item.group + 1] += 1;
    for (std::uint32_t g = 1; g <= MaxGroups; ++g) _counts[g] += _counts[g - 1];
    ResizeScratch(_byGroup, _items.size());
    for (std::uint32_t k = 0; k < _items.size(); ++k) _byGroup[_counts[_items[k].group]++] = k;
}

void SpatialGrid::Place(std::size_t at, const Item& item)
{
    _boxes[at] = item.box;
    _ids[at] = item.id;
    _groups[at] = item.group;
    _firstX[at] = item.cx0;
    _firstZ[at] = item.cz0;
}

void SpatialGrid::PlaceByCell(std::int64_t x0, std::int64_t z0, std::int64_t depth, std::size_t cellCount)
{
    // Cells are numbered x-major from (x0, z0); _counts[c] becomes the first place of cell c.
    const auto eachCell = [&](const Item& item, auto&& f) {
        std::size_t row = static_cast<std::size_t>((item.cx0 - x0) * depth + (item.cz0 - z0));
        const auto span = static_cast<std::size_t>(item.cz1 - item.cz0);
        for (std::int32_t cx = item.cx0; cx <= item.cx1; ++cx, row += static_cast<std::size_t>(depth))
            for (std::size_t c = row; c <= row + span; ++c) f(c);
    };
    FillScratch(_counts, cellCount + 1, 0u);
    for (const Item& item : _items)
        if (!item.large) eachCell(item, [this](std::size_t c) { _counts[c + 1] += 1; });
    for (std::size_t c = 1; c <= cellCount; ++c) _counts[c] += _counts[c - 1];
    // Items in group order, so each cell's entries come out by group, then by item.
    for (const std::uint32_t k : _byGroup) {
        const Item& item = _items[k];
        if (!item.large) eachCell(item, [&](std::size_t c) { Place(_counts[c]++, item); });
    }
    // Now _counts[c] is where cell c ends and cell c + 1 begins.
    std::uint32_t begin = 0;
    for (std::size_t c = 0; c < cellCount; ++c) {
        const std::uint32_t end = _counts[c];
        if (end > begin) {
            SplitRuns(static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(c) / depth),
                      static_cast<std::int32_t>(z0 + static_cast<std::int64_t>(c) % depth), begin, end);
        }
        begin = end;
    }
}

void SpatialGrid::PlaceBySorting()
{
    _sorted.clear();
    ReserveScratch(_sorted, _entryCount);
    for (std::uint32_t k = 0; k < _items.size(); ++k) {
        const Item& item = _items[k];
        if (item.large) continue;
        for (std::int32_t cx = item.cx0; cx <= item.cx1; ++cx)
            for (std::int32_t cz = item.cz0; cz <= item.cz1; ++cz) _sorted.push_back({cx, cz, item.group, k});
    }
    std::sort(_sorted.begin(), _sorted.end(), [](const Entry& a, const Entry& b) {
        if (a.cx != b.cx) return a.cx < b.cx;
        if (a.cz != b.cz) return a.cz < b.cz;
        return a.group != b.group ? a.group < b.group : a.item < b.item;
    });
    std::uint32_t begin = 0;
    for (std::uint32_t s = 0; s < _sorted.size(); ++s) {
        Place(s, _items[_sorted[s].item]);
        const bool cellEnds = s + 1 == _sorted.size() || _sorted[s + 1].cx != _sorted[s].cx || _sorted[s + 1].cz != _sorted[s].cz;
        if (cellEnds) {
            SplitRuns(_sorted[s].cx, _sorted[s].cz, begin, s + 1);
            begin = s + 1;
        }
    }
}

void SpatialGrid::SplitRuns(std::int32_t cx, std::int32_t cz, std::uint32_t begin, std::uint32_t end)
{
    for (std::uint32_t s = begin; s < end; ++s) {
        if (s == begin || _groups[s] != _groups[s - 1]) _cells.push_back({cx, cz, s, s});
        _cells.back().end = s + 1;
    }
}

} // namespace engine
