#include "engine/physics/SpatialGrid.h"

#include <bit>
#include <cmath>

namespace engine {

void SpatialGrid::Begin(float cellSize)
{
    const float size = std::isfinite(cellSize) ? std::max(cellSize, 1e-3f) : 1.0f;
    _invCell = 1.0f / size;
    _items.clear();
    _large.clear();
    _entries.clear();
    _sorted.clear();
    _starts.clear();
}

std::int32_t SpatialGrid::CellOf(float v) const
{
    // Far-off items share the edge cells rather than overflow. Truncation then a step down for
    // negatives is floor without a library call.
    const float c = Clamp(v * _invCell, -1e9f, 1e9f);
    const auto i = static_cast<std::int32_t>(c);
    return static_cast<float>(i) > c ? i - 1 : i;
}

std::uint32_t SpatialGrid::BucketOf(std::int32_t cx, std::int32_t cz) const
{
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
                              static_cast<std::uint32_t>(cz);
    // Multiplicative hashing: the top bits mix every bit of the key.
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> _shift);
}

void SpatialGrid::Add(std::uint32_t id, const Bounds& bounds)
{
    Item item;
    item.id = id;
    item.min = bounds.Min();
    item.max = bounds.Max();
    const std::int32_t cx0 = CellOf(item.min.x), cz0 = CellOf(item.min.z);
    const std::int32_t cx1 = CellOf(item.max.x), cz1 = CellOf(item.max.z);
    const std::int64_t cells =
        (static_cast<std::int64_t>(cx1) - cx0 + 1) * (static_cast<std::int64_t>(cz1) - cz0 + 1);
    item.large = cells > maxCellsPerItem;
    if (item.large) _large.push_back(static_cast<std::uint32_t>(_items.size()));
    _items.push_back(item);
    if (item.large) return;
    for (std::int32_t cx = cx0; cx <= cx1; ++cx)
        for (std::int32_t cz = cz0; cz <= cz1; ++cz) _entries.push_back({cx, cz, cx0, cz0, id, 0, item.min, item.max});
}

void SpatialGrid::Build()
{
    // About two buckets per entry keeps unrelated cells apart without a large table to clear.
    const std::size_t want = std::max<std::size_t>(16, _entries.size() * 2);
    const std::size_t buckets = std::bit_ceil(want);
    _shift = 64 - std::countr_zero(buckets);
    _starts.assign(buckets + 1, 0);
    for (Entry& e : _entries) {
        e.bucket = BucketOf(e.cx, e.cz);
        _starts[e.bucket + 1] += 1;
    }
    for (std::size_t b = 1; b <= buckets; ++b) _starts[b] += _starts[b - 1];
    _cursor.assign(_starts.begin(), _starts.end() - 1);
    _sorted.resize(_entries.size());
    for (const Entry& e : _entries) _sorted[_cursor[e.bucket]++] = e;
}

} // namespace engine
