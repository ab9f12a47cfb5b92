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

void grid_lanes::SetLane(Block& block, std::uint32_t lane, const Box& b, std::uint32_t item, std::uint32_t id, const RoundShape* round)
{
    block.minX[lane] = b.minX;
    block.maxX[lane] = b.maxX;
    block.minY[lane] = b.minY;
    block.maxY[lane] = b.maxY;
    block.minZ[lane] = b.minZ;
    block.maxZ[lane] = b.maxZ;
    block.item[lane] = item;
    block.id[lane] = id;
    const RoundShape none{{}, {}, 0, std::numeric_limits<float>::quiet_NaN()};
    const RoundShape& r = round ? *round : none;
    block.ax[lane] = r.a.x;
    block.ay[lane] = r.a.y;
    block.az[lane] = r.a.z;
    block.abX[lane] = r.ab.x;
    block.abY[lane] = r.ab.y;
    block.abZ[lane] = r.ab.z;
    block.abSqrLength[lane] = r.abSqrLength;
    block.radius[lane] = r.radius;
}

void SpatialGrid::Begin(float cellSize)
{
    _fixedCell = std::isfinite(cellSize) && cellSize > 0 ? std::max(cellSize, MinCell) : 0.0f;
    _added.clear();
    _intake.fill({});
    _runGroup = MaxGroups;
    _inRuns = true;
    _widthSum = 0;
    _spanMinX = _spanMinZ = std::numeric_limits<float>::max();
    _spanMaxX = _spanMaxZ = std::numeric_limits<float>::lowest();
}

float SpatialGrid::ChooseCellSize() const
{
    if (_fixedCell > 0) return _fixedCell;
    if (_added.empty()) return 1.0f;
    // Twice the mean width keeps most items in one to four cells and a cell's pairs few.
    double cell = std::max(2.0 * _widthSum / static_cast<double>(_added.size()), static_cast<double>(MinCell));
    // Sparse items over a wide field: no more cells than a few per item, so the cell array stays
    // linear in the items.
    const double area = (static_cast<double>(_spanMaxX) - _spanMinX) * (static_cast<double>(_spanMaxZ) - _spanMinZ);
    const double most = 4.0 * static_cast<double>(_added.size()) + 64.0;
    if (area / (cell * cell) > most) cell = std::sqrt(area / most);
    return static_cast<float>(std::min(cell, 1e30));
}

void SpatialGrid::StartRun(std::uint32_t group)
{
    if (_intake[group].count > 0) _inRuns = false; // back after another group
    _runGroup = group;
    _groupBegin[group] = static_cast<std::uint32_t>(_added.size());
}

void SpatialGrid::Build()
{
    _cell = ChooseCellSize();
    _build += 1;
    _query = 0;
    _groupsUsed.clear();
    for (std::uint32_t g = 0; g < MaxGroups; ++g)
        if (_intake[g].count > 0) _groupsUsed.push_back(g);
    if (_inRuns) {
        // Most steps add a crowd or two group by group: no item need move, and the lists trade
        // buffers, so nothing is copied.
        _items.swap(_added);
        for (const std::uint32_t g : _groupsUsed) _groupEnd[g] = _groupBegin[g] + _intake[g].count;
    } else {
        std::uint32_t next = 0;
        for (const std::uint32_t g : _groupsUsed) {
            _groupBegin[g] = _groupEnd[g] = next;
            next += _intake[g].count;
        }
        ResizeScratch(_items, _added.size());
        for (const Item& added : _added) _items[_groupEnd[added.group]++] = added;
    }
    for (const std::uint32_t g : _groupsUsed) {
        const GroupIntake& intake = _intake[g];
        GroupShape& shape = _shapes[g];
        if (std::max(intake.widestX, intake.widestZ) <= _cell) {
            shape = {intake.widestX, intake.widestZ, true}; // every item narrow
            continue;
        }
        shape = {};
        for (std::uint32_t i = GroupBegin(g); i < GroupEnd(g); ++i) {
            const Box& b = _items[i].box;
            if (!Narrow(b)) continue;
            shape.narrowX = std::max(shape.narrowX, b.maxX - b.minX);
            shape.narrowZ = std::max(shape.narrowZ, b.maxZ - b.minZ);
        }
    }
}

void SpatialGrid::LookedUpBy(std::uint32_t g, std::uint32_t query)
{
    Cells& cells = _cells[g];
    if (cells.reachBuild != _build) {
        cells.reachBuild = _build;
        cells.reachX = cells.reachZ = 0;
    }
    cells.reachX = std::max(cells.reachX, _shapes[query].narrowX);
    cells.reachZ = std::max(cells.reachZ, _shapes[query].narrowZ);
}

SpatialGrid::Cells& SpatialGrid::Fill(std::uint32_t g)
{
    Cells& cells = _cells[g];
    if (cells.build == _build) return cells;
    cells.build = _build;
    const std::uint32_t begin = GroupBegin(g), end = GroupEnd(g);
    cells.large.clear();
    FillScratch(cells.seen, end - begin, 0u);

    // Widened a little beyond the reach, so rounding never moves a narrow item's corner out of
    // the cells of an item it touches.
    const float reachX = cells.reachX * 1.0001f, reachZ = cells.reachZ * 1.0001f;
    const auto widened = [reachX, reachZ](const Box& b) {
        Box w = b;
        w.minX = b.minX - reachX - std::fabs(b.minX) * 1e-6f;
        w.minZ = b.minZ - reachZ - std::fabs(b.minZ) * 1e-6f;
        return w;
    };
    // Items over more than maxCellsPerItem cells of the chosen edge stay out; the rest set the span.
    const float inv = 1.0f / _cell;
    float minX = std::numeric_limits<float>::max(), minZ = minX, maxX = std::numeric_limits<float>::lowest(), maxZ = maxX;
    for (std::uint32_t i = begin; i < end; ++i) {
        const Box& b = _items[i].box;
        const Span s = SpanOf(b, inv);
        const std::int64_t covered = (static_cast<std::int64_t>(s.x1) - s.x0 + 1) * (static_cast<std::int64_t>(s.z1) - s.z0 + 1);
        if (covered > maxCellsPerItem) {
            cells.large.push_back(i);
            continue;
        }
        const Box w = widened(b);
        minX = std::min(minX, w.minX);
        maxX = std::max(maxX, w.maxX);
        minZ = std::min(minZ, w.minZ);
        maxZ = std::max(maxZ, w.maxZ);
    }
    cells.x0 = 0;
    cells.x1 = -1;
    if (cells.large.size() == end - begin) return cells;

    // Widened until the table over the span stays linear in the items: far-flung items get
    // coarse cells rather than a huge table.
    const auto most = static_cast<std::int64_t>(4 * (end - begin) + 1024);
    float cell = _cell;
    Span span{};
    for (;;) {
        span = SpanOf({minX, maxX, 0, 0, minZ, maxZ}, 1.0f / cell);
        const std::int64_t count = (static_cast<std::int64_t>(span.x1) - span.x0 + 1) * (static_cast<std::int64_t>(span.z1) - span.z0 + 1);
        if (count <= most) break;
        cell *= 2;
    }
    cells.invCell = 1.0f / cell;
    cells.x0 = span.x0;
    cells.z0 = span.z0;
    cells.x1 = span.x1;
    cells.z1 = span.z1;

    // Cells are numbered x-major from (x0, z0); cellStart[c] becomes the first place of cell c.
    const auto depth = static_cast<std::size_t>(span.z1 - span.z0 + 1);
    const std::size_t cellCount = static_cast<std::size_t>(span.x1 - span.x0 + 1) * depth;
    const auto eachCell = [&](const Box& b, auto&& visit) {
        const Span s = SpanOf(widened(b), cells.invCell);
        for (std::int32_t cx = s.x0; cx <= s.x1; ++cx) {
            const std::size_t row = static_cast<std::size_t>(cx - span.x0) * depth;
            for (std::int32_t cz = s.z0; cz <= s.z1; ++cz) visit(row + static_cast<std::size_t>(cz - span.z0));
        }
    };
    // Count each cell's entries, make each cell a run of whole blocks, then place the entries.
    FillScratch(cells.filled, cellCount, 0u);
    std::size_t nextLarge = 0;
    for (std::uint32_t i = begin; i < end; ++i) {
        if (nextLarge < cells.large.size() && cells.large[nextLarge] == i) {
            nextLarge += 1;
            continue;
        }
        eachCell(_items[i].box, [&](std::size_t c) { cells.filled[c] += 1; });
    }
    ResizeScratch(cells.cellStart, cellCount + 1);
    cells.cellStart[0] = 0;
    for (std::size_t c = 0; c < cellCount; ++c) {
        cells.cellStart[c + 1] = cells.cellStart[c] + (cells.filled[c] + Lanes - 1) / Lanes;
        cells.filled[c] = 0;
    }
    ResizeScratch(cells.blocks, cells.cellStart[cellCount]);
    nextLarge = 0;
    for (std::uint32_t i = begin; i < end; ++i) {
        if (nextLarge < cells.large.size() && cells.large[nextLarge] == i) {
            nextLarge += 1;
            continue;
        }
        const Item& item = _items[i];
        eachCell(item.box, [&](std::size_t c) {
            const std::uint32_t at = cells.filled[c]++;
            const std::size_t k = cells.cellStart[c] + at / Lanes;
            grid_lanes::SetLane(cells.blocks[k], at % Lanes, item.box, i, item.id, item.round);
        });
    }
    // The rest of each cell's last block: bounds inside out, which touch nothing.
    constexpr float Inf = std::numeric_limits<float>::infinity();
    const Box nothing{Inf, -Inf, Inf, -Inf, Inf, -Inf};
    for (std::size_t c = 0; c < cellCount; ++c)
        for (std::uint32_t at = cells.filled[c]; at % Lanes != 0; ++at) {
            const std::size_t k = cells.cellStart[c] + at / Lanes;
            grid_lanes::SetLane(cells.blocks[k], at % Lanes, nothing, 0, 0, nullptr);
        }
    return cells;
}

} // namespace engine
