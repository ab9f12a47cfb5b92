#pragma once
// The physics world's current contacts, kept from step to step as one flat array in delivery
// order: by the lower registration id of the pair, then by the other.
//
// A step hands over the pairs it found, in any order, each once and named by the two colliders'
// ranks (their places in registration order, so ranks order like ids). A counting sort by the
// first rank puts them in order in time linear in the pairs and the ranks, and each collider's
// few pairs are then put in order of the second rank where they sit; one merge against the
// previous step's array then yields the pairs that began and those that ended, each already in
// delivery order. Nothing is hashed. Buffers are kept: a steady contact count allocates nothing.

#include "engine/physics/ScratchBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class ContactList {
public:
    struct Pair {
        std::uint64_t idA, idB;     // registration ids, idA < idB
        std::uint32_t slotA, slotB; // proxy slots of the two colliders
    };
    // A pair as the broadphase found it: the ranks of its colliders, rankA < rankB.
    struct Found {
        std::uint32_t rankA, rankB;
    };

    std::size_t Size() const { return _pairs.size(); }
    const Pair& At(std::size_t i) const { return _pairs[i]; }
    void Clear() { _pairs.clear(); }

    // Makes `found` (ranks below `rankCount`) the current contacts. `pairOf(rank, otherRank)`
    // names a found pair's colliders; `began(pair)` hears of each pair that was not current, and
    // `ended(pair)` of each current one that was not found, both in delivery order.
    template <class PairOf, class Began, class Ended>
    void Update(const std::vector<Found>& found, std::uint32_t rankCount, PairOf&& pairOf, Began&& began, Ended&& ended)
    {
        ResizeScratch(_byA, found.size());
        CountingSort(found, _byA, rankCount);
        SortRuns();
        ResizeScratch(_next, found.size());
        for (std::size_t i = 0; i < _byA.size(); ++i) _next[i] = pairOf(_byA[i].rankA, _byA[i].rankB);

        std::size_t o = 0, n = 0;
        while (o < _pairs.size() && n < _next.size()) {
            const Pair& was = _pairs[o];
            const Pair& is = _next[n];
            if (Earlier(was, is)) {
                ended(was);
                ++o;
            } else if (Earlier(is, was)) {
                began(is);
                ++n;
            } else {
                ++o;
                ++n;
            }
        }
        for (; o < _pairs.size(); ++o) ended(_pairs[o]);
        for (; n < _next.size(); ++n) began(_next[n]);
        std::swap(_pairs, _next);
    }

    static bool Earlier(const Pair& a, const Pair& b) { return a.idA != b.idA ? a.idA < b.idA : a.idB < b.idB; }

private:
    // By the first rank, in time linear in the pairs and the ranks.
    void CountingSort(const std::vector<Found>& in, std::vector<Found>& out, std::uint32_t keys)
    {
        FillScratch(_counts, keys + 1, 0u);
        for (const Found& f : in) _counts[f.rankA + 1] += 1;
        for (std::uint32_t k = 1; k <= keys; ++k) _counts[k] += _counts[k - 1];
        for (const Found& f : in) out[_counts[f.rankA]++] = f;
    }
    // Each run of one first rank by the second. Runs are a collider's contacts, mostly a few:
    // put in place one by one, a long run sorted whole.
    void SortRuns()
    {
        const auto bySecond = [](const Found& x, const Found& y) { return x.rankB < y.rankB; };
        for (std::size_t begin = 0; begin < _byA.size();) {
            std::size_t end = begin + 1;
            while (end < _byA.size() && _byA[end].rankA == _byA[begin].rankA) ++end;
            if (end - begin > 16) {
                std::sort(_byA.begin() + static_cast<std::ptrdiff_t>(begin), _byA.begin() + static_cast<std::ptrdiff_t>(end),
                          bySecond);
            } else {
                for (std::size_t i = begin + 1; i < end; ++i)
                    for (std::size_t j = i; j > begin && bySecond(_byA[j], _byA[j - 1]); --j) std::swap(_byA[j], _byA[j - 1]);
            }
            begin = end;
        }
    }

    std::vector<Pair> _pairs; // the current contacts, in delivery order
    std::vector<Pair> _next;
    std::vector<Found> _byA;
    std::vector<std::uint32_t> _counts;
};

} // namespace engine
