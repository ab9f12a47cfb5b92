#pragma once
// The physics world's current contacts, kept from step to step as one flat array in delivery
// order.
//
// A pair names its colliders by their places in registration order, the earlier one in the high
// half of a 64-bit key, so keys order exactly as contacts are delivered: by the earlier collider,
// then by the other. A step hands over the pairs it finds one by one; when they come already in
// order (a crowd looking up the few it meets, in registration order, finds them so) nothing is
// sorted, otherwise a counting sort by the earlier place puts them in order. One merge against
// the previous step's array then yields the pairs that began and those that ended, each already
// in delivery order. When colliders leave the registration order, the places of the rest close up
// and `Renumber` moves the kept pairs along; that keeps their order. Buffers are kept: a steady
// contact count allocates nothing.

#include "engine/physics/ScratchBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class ContactList {
public:
    using Key = std::uint64_t;
    static constexpr std::uint32_t Gone = ~0u; // a place in a renumbering: the collider left

    static Key KeyOf(std::uint32_t earlier, std::uint32_t later) { return Key{earlier} << 32 | later; }
    static std::uint32_t Earlier(Key key) { return static_cast<std::uint32_t>(key >> 32); }
    static std::uint32_t Later(Key key) { return static_cast<std::uint32_t>(key); }

    std::size_t Size() const { return _pairs.size(); }
    Key At(std::size_t i) const { return _pairs[i]; }
    void Clear()
    {
        _pairs.clear();
        _found.clear();
    }

    // Starts the list of this step's pairs.
    void BeginFinding() { _found.clear(); }
    // A pair this step found, each once, in any order: places a != b.
    void Found(std::uint32_t a, std::uint32_t b) { _found.push_back(a < b ? KeyOf(a, b) : KeyOf(b, a)); }
    // The current pairs after colliders left: `places[p]` is the new place of the collider that
    // had place p, or Gone. Pairs with a collider gone are dropped unheard.
    void Renumber(const std::vector<std::uint32_t>& places)
    {
        std::size_t kept = 0;
        for (const Key key : _pairs) {
            const std::uint32_t a = places[Earlier(key)], b = places[Later(key)];
            if (a != Gone && b != Gone) _pairs[kept++] = KeyOf(a, b);
        }
        _pairs.resize(kept);
    }
    // Makes the pairs found since BeginFinding (places below `placeCount`) the current ones:
    // `began(key)` hears of each that was not current, `ended(key)` of each current one that was
    // not found, both in delivery order.
    template <class Began, class Ended>
    void Update(std::uint32_t placeCount, Began&& began, Ended&& ended)
    {
        if (!std::is_sorted(_found.begin(), _found.end())) Sort(placeCount);
        std::size_t o = 0, n = 0;
        const std::size_t oldCount = _pairs.size(), newCount = _found.size();
        while (o < oldCount && n < newCount) {
            const Key was = _pairs[o], is = _found[n];
            if (was < is) {
                ended(was);
                ++o;
            } else if (is < was) {
                began(is);
                ++n;
            } else {
                ++o;
                ++n;
            }
        }
        for (; o < oldCount; ++o) ended(_pairs[o]);
        for (; n < newCount; ++n) began(_found[n]);
        std::swap(_pairs, _found);
    }

private:
    // By the earlier place with one count over the places, then each place's few pairs by the
    // later one where they sit (a long run sorted whole).
    void Sort(std::uint32_t placeCount)
    {
        FillScratch(_counts, std::size_t{placeCount} + 1, 0u);
        for (const Key key : _found) _counts[Earlier(key) + 1] += 1;
        for (std::uint32_t p = 1; p <= placeCount; ++p) _counts[p] += _counts[p - 1];
        ResizeScratch(_sorted, _found.size());
        for (const Key key : _found) _sorted[_counts[Earlier(key)]++] = key;
        for (std::size_t begin = 0; begin < _sorted.size();) {
            std::size_t end = begin + 1;
            while (end < _sorted.size() && Earlier(_sorted[end]) == Earlier(_sorted[begin])) ++end;
            const auto first = _sorted.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = _sorted.begin() + static_cast<std::ptrdiff_t>(end);
            if (end - begin > 16) {
                std::sort(first, last);
            } else {
                for (auto i = first + 1; i < last; ++i)
                    for (auto j = i; j > first && *j < *(j - 1); --j) std::iter_swap(j, j - 1);
            }
            begin = end;
        }
        std::swap(_found, _sorted);
    }

    std::vector<Key> _pairs; // the current contacts, in delivery order
    std::vector<Key> _found; // this step's, as found
    std::vector<Key> _sorted;
    std::vector<std::uint32_t> _counts;
};

} // namespace engine
