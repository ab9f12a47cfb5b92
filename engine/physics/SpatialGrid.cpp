#include "engine/physics/SpatialGrid.h"

#include "engine/physics/ScratchBuffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {
namespace {

constexpr float MinCell = 1e-3f;

} // namespace

void SpatialGrid::Begin(float cellSize)
{
    _fixedCell = std::isfinite(cellSize) && cellSize > 0 ? std::max(cellSize, MinCell) : 0.0f;
    _items.clear();
    _large.clear();
    _entryItem.clear();
    _entryX.clear();
    _entryZ.clear();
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
    _items.push_back({id, std::min(group, MaxGroups - 1), {min.x, max.x, min.y, max.y, min.z, max.z}});
}

float SpatialGrid::ChooseCellSize() const
{
    if (_fixedCell > 0) return _fixedCell;
    if (_items.empty()) return 1.0f;
    // Twice the mean width keeps most items in one to four cells and a cell's pairs few.
    double width = 0, x0 = _items[0].box.minX, x1 = _items[0].box.maxX, z0 = _items[0].box.minZ,
           z1 = _items[0].box.maxZ;
    for (const Item& item : _items) {
        width += std::max(item.box.maxX - item.box.minX, item.box.maxZ - item.box.minZ);
        x0 = std::min<double>(x0, item.box.minX);
        x1 = std::max<double>(x1, item.box.maxX);
        z0 = std::min<double>(z0, item.box.minZ);
        z1 = std::max<double>(z1, item.box.maxZ);
    }
    double cell = std::max(2.0 * width / static_cast<double>(_items.size()), static_cast<double>(MinCell));
    // Sparse items over a wide field: no more cells than a few per item, so the cell array stays
    // linear in the items.
    const double area = (x1 - x0) * (z1 - z0);
    const double most = 4.0 * static_cast<double>(_items.size()) + 64.0;
    if (area / (cell * cell) > most) cell = std::sqrt(area / most);
    return static_cast<float>(std::min(cell, 1e30));
}

void SpatialGrid::Build()
{
    _cell = ChooseCellSize();
    _invCell = 1.0f / _cell;
    for (std::uint32_t k = 0; k < _items.size(); ++k) {
        Item& item = _items[k];
        const std::int32_t cx0 = CellOf(item.box.minX), cz0 = CellOf(item.box.minZ);
        const std::int32_t cx1 = CellOf(item.box.maxX), cz1 = CellOf(item.box.maxZ);
        const std::int64_t cells =
            (static_cast<std::int64_t>(cx1) - cx0 + 1) * (static_cast<std::int64_t>(cz1) - cz0 + 1);
        item.cx0 = cx0;
        item.cz0 = cz0;
        item.large = cells > maxCellsPerItem;
        if (item.large) {
            _large.push_back(k);
            continue;
        }
        for (std::int32_t cx = cx0; cx <= cx1; ++cx)
            for (std::int32_t cz = cz0; cz <= cz1; ++cz) {
                _entryItem.push_back(k);
                _entryX.push_back(cx);
                _entryZ.push_back(cz);
            }
    }
    SortEntries();
}

void SpatialGrid::CountingSort(const std::vector<std::int64_t>& keys, std::size_t keyCount, std::vector<std::uint32_t>& order)
{
    FillScratch(_counts, keyCount + 1, 0u);
    for (const std::int64_t k : keys) _counts[static_cast<std::size_t>(k) + 1] += 1;
    for (std::size_t k = 1; k <= keyCount; ++k) _counts[k] += _counts[k - 1];
    ResizeScratch(order, keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) order[_counts[static_cast<std::size_t>(keys[i])]++] = i;
}

void SpatialGrid::SortEntries()
{
    const std::size_t n = _entryItem.size();
    if (n == 0) return;
    std::int32_t x0 = _entryX[0], x1 = x0, z0 = _entryZ[0], z1 = z0;
    for (std::size_t e = 0; e < n; ++e) {
        x0 = std::min(x0, _entryX[e]);
        x1 = std::max(x1, _entryX[e]);
        z0 = std::min(z0, _entryZ[e]);
        z1 = std::max(z1, _entryZ[e]);
    }
    const std::int64_t width = static_cast<std::int64_t>(x1) - x0 + 1, depth = static_cast<std::int64_t>(z1) - z0 + 1;
    const std::int64_t cells = width * depth;
    const auto cellIndex = [&](std::uint32_t e) {
        return (static_cast<std::int64_t>(_entryX[e]) - x0) * depth + (static_cast<std::int64_t>(_entryZ[e]) - z0);
    };
    // The groups in use, numbered densely in group order: with few of them, one counting sort on
    // (cell, group) does what two stable ones (by group, then by cell) would.
    _groupRank.assign(MaxGroups, 0);
    for (const std::uint32_t k : _entryItem) _groupRank[_items[k].group] = 1;
    std::uint32_t used = 0;
    for (std::uint32_t& g : _groupRank) g = g ? used++ : 0;
    if (cells * used <= static_cast<std::int64_t>(8 * n + 2048)) {
        ResizeScratch(_keys, n);
        for (std::uint32_t e = 0; e < n; ++e) _keys[e] = cellIndex(e) * used + _groupRank[_items[_entryItem[e]].group];
        CountingSort(_keys, static_cast<std::size_t>(cells * used), _order);
    } else if (cells <= static_cast<std::int64_t>(4 * n + 1024)) {
        // Many groups: by group first, then a stable pass by cell (x-major, as the cells are ordered).
        ResizeScratch(_keys, n);
        for (std::uint32_t e = 0; e < n; ++e) _keys[e] = _groupRank[_items[_entryItem[e]].group];
        CountingSort(_keys, used, _byGroup);
        for (std::uint32_t s = 0; s < n; ++s) _keys[s] = cellIndex(_byGroup[s]);
        CountingSort(_keys, static_cast<std::size_t>(cells), _order);
        for (std::uint32_t& e : _order) e = _byGroup[e];
    } else {
        // Far-flung cells (only a broken or huge layout gets here): a comparison sort, same order.
        ResizeScratch(_order, n);
        for (std::uint32_t e = 0; e < n; ++e) _order[e] = e;
        std::sort(_order.begin(), _order.end(), [this](std::uint32_t a, std::uint32_t b) {
            if (_entryX[a] != _entryX[b]) return _entryX[a] < _entryX[b];
            if (_entryZ[a] != _entryZ[b]) return _entryZ[a] < _entryZ[b];
            const std::uint32_t ga = _items[_entryItem[a]].group, gb = _items[_entryItem[b]].group;
            return ga != gb ? ga < gb : a < b;
        });
    }

    ResizeScratch(_boxes, n);
    ResizeScratch(_ids, n);
    ResizeScratch(_groups, n);
    ResizeScratch(_firstX, n);
    ResizeScratch(_firstZ, n);
    for (std::size_t s = 0; s < n; ++s) {
        const std::uint32_t e = _order[s];
        const Item& item = _items[_entryItem[e]];
        _boxes[s] = item.box;
        _ids[s] = item.id;
        _groups[s] = item.group;
        _firstX[s] = item.cx0;
        _firstZ[s] = item.cz0;
        const std::int32_t cx = _entryX[e], cz = _entryZ[e];
        if (_cells.empty() || _cells.back().cx != cx || _cells.back().cz != cz || _groups[_cells.back().begin] != item.group)
            _cells.push_back({cx, cz, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s)});
        _cells.back().end = static_cast<std::uint32_t>(s + 1);
    }
}

} // namespace engine
