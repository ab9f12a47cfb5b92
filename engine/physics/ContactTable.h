#pragma once
// The physics world's current contacts, kept from step to step: a dense list of pairs and an
// open-addressing index on the pair's two registration ids. Each step stamps the pairs it finds
// (a new one is added), then sweeps out the pairs it did not stamp; nothing is sorted.
// Buffers are kept: a steady contact count allocates nothing.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace engine {

class ContactTable {
public:
    struct Pair {
        std::uint64_t idA, idB;     // registration ids, lower first
        std::uint32_t slotA, slotB; // proxy slots of the two colliders
        std::uint64_t stamp;        // the last step that found the pair
    };

    std::size_t Size() const { return _pairs.size(); }
    const Pair& At(std::size_t i) const { return _pairs[i]; }
    void Clear()
    {
        _pairs.clear();
        _index.assign(_index.size(), Empty);
    }

    // Stamps the pair with `stamp`; true when it was not in the table (it is added).
    bool Stamp(const Pair& pair)
    {
        if ((_pairs.size() + 1) * 2 > _index.size()) Grow(_pairs.size() + 1);
        for (std::size_t s = Home(pair.idA, pair.idB);; s = (s + 1) & Mask()) {
            const std::uint32_t at = _index[s];
            if (at == Empty) {
                _index[s] = static_cast<std::uint32_t>(_pairs.size());
                _pairs.push_back(pair);
                return true;
            }
            Pair& p = _pairs[at];
            if (p.idA == pair.idA && p.idB == pair.idB) {
                p.stamp = pair.stamp;
                return false;
            }
        }
    }

    // Stamps a batch of pairs, calling `added(pair)` for each that was new. Looking the index and
    // the pairs up a few pairs ahead lets the memory fetches of a batch overlap.
    template <class F>
    void StampAll(const std::vector<Pair>& batch, F&& added)
    {
        if ((_pairs.size() + batch.size()) * 2 > _index.size()) Grow(_pairs.size() + batch.size());
        constexpr std::size_t Ahead = 16;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i + Ahead < batch.size()) __builtin_prefetch(&_index[Home(batch[i + Ahead].idA, batch[i + Ahead].idB)]);
            if (i + Ahead / 2 < batch.size()) {
                const std::uint32_t at = _index[Home(batch[i + Ahead / 2].idA, batch[i + Ahead / 2].idB)];
                if (at != Empty) __builtin_prefetch(&_pairs[at]);
            }
            if (Stamp(batch[i])) added(batch[i]);
        }
    }

    // Removes every pair whose stamp is not `stamp`, handing each to `gone` first.
    template <class F>
    void Sweep(std::uint64_t stamp, F&& gone)
    {
        for (std::size_t i = 0; i < _pairs.size();) {
            if (_pairs[i].stamp == stamp) {
                ++i;
                continue;
            }
            gone(_pairs[i]);
            RemoveAt(i); // the last pair moves into i and is looked at next
        }
    }

private:
    static constexpr std::uint32_t Empty = 0xffffffffu;

    std::size_t Mask() const { return _index.size() - 1; }
    std::size_t Home(std::uint64_t a, std::uint64_t b) const
    {
        // Multiplicative hashing: the top bits mix every bit of both ids.
        const std::uint64_t key = (a * 0xC2B2AE3D27D4EB4Full) ^ b;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> _shift);
    }
    std::size_t SlotOf(std::uint32_t at) const
    {
        std::size_t s = Home(_pairs[at].idA, _pairs[at].idB);
        while (_index[s] != at) s = (s + 1) & Mask();
        return s;
    }
    void Grow(std::size_t pairs)
    {
        _index.assign(std::bit_ceil(std::max<std::size_t>(64, pairs * 2)), Empty);
        _shift = 64 - std::countr_zero(_index.size());
        for (std::uint32_t at = 0; at < _pairs.size(); ++at) {
            std::size_t s = Home(_pairs[at].idA, _pairs[at].idB);
            while (_index[s] != Empty) s = (s + 1) & Mask();
            _index[s] = at;
        }
    }
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    void Unlink(std::size_t hole)
    {
        for (std::size_t s = (hole + 1) & Mask(); _index[s] != Empty; s = (s + 1) & Mask()) {
            const std::size_t home = Home(_pairs[_index[s]].idA, _pairs[_index[s]].idB);
            // The entry at s may fill the hole when its home is not within (hole, s].
            const bool between = hole <= s ? (home > hole && home <= s) : (home > hole || home <= s);
            if (between) continue;
            _index[hole] = _index[s];
            hole = s;
        }
        _index[hole] = Empty;
    }
    void RemoveAt(std::size_t i)
    {
        const auto at = static_cast<std::uint32_t>(i);
        Unlink(SlotOf(at));
        const auto last = static_cast<std::uint32_t>(_pairs.size() - 1);
        if (at != last) {
            _index[SlotOf(last)] = at;
            _pairs[at] = _pairs[last];
        }
        _pairs.pop_back();
    }

    std::vector<Pair> _pairs;
    std::vector<std::uint32_t> _index; // power-of-two size, at most half full
    int _shift = 58;                   // 64 - log2 of the index size
};

} // namespace engine
