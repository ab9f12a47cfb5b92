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
// in delivery order, kept where the merge wrote them for the step's notices to walk. When
// colliders leave the registration order, the places of the rest close up and `Renumber` moves
// the kept pairs along; that keeps their order. Buffers are kept: a steady contact count
// allocates nothing.

#include "engine/physics/ScratchBuffer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace engine {

class ContactList {
public:
    using Key = std::uint64_t;
    static constexpr std::uint32_t Gone = ~0u; // a place in a renumbering: the collider left

    static Key KeyOf(std::uint32_t earlier, std::uint32_t later) { return Key{earlier} << 32 | later; }
    // The key of two places in either order.
    static Key KeyOfPair(std::uint32_t a, std::uint32_t b) { return a < b ? KeyOf(a, b) : KeyOf(b, a); }
    static std::uint32_t Earlier(Key key) { return static_cast<std::uint32_t>(key >> 32); }
    static std::uint32_t Later(Key key) { return static_cast<std::uint32_t>(key); }

    std::size_t Size() const { return _pairs.size(); }
    Key At(std::size_t i) const { return _pairs[i]; }
    void Clear()
    {
        _pairs.clear();
        _found.clear();
        _endedCount = _beganCount = 0;
    }

    // Where the pairs being found are written: a search holds it by value, so its place and the
    // end of its room can stay in registers, and hands it back to EndWriting.
    struct Writer {
        Key* at;
        Key* end;
    };
    // Starts the list of this step's pairs.
    void BeginFinding() { _found.clear(); }
    // A pair this step found, each once, in any order: places a != b.
    void Found(std::uint32_t a, std::uint32_t b) { _found.push_back(KeyOfPair(a, b)); }
    // The same through a writer: starts the list and gives the room it has without growing it.
    Writer BeginWriting()
    {
        // The room is the buffer's size, not its capacity: sizing it up writes every key of the
        // new room, so that is done only where a step finds more pairs than the room holds.
        return {_found.data(), _found.data() + _found.size()};
    }
    void Found(Writer& w, std::uint32_t a, std::uint32_t b)
    {
        if (w.at == w.end) [[unlikely]]
            w = Grow(w);
        *w.at++ = KeyOfPair(a, b);
    }
    // Makes what `w` wrote since BeginWriting the pairs found.
    void EndWriting(Writer w) { _found.resize(static_cast<std::size_t>(w.at - _found.data())); }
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
        _endedCount = _beganCount = 0; // in the old places
    }
    // Makes the pairs found since BeginFinding, or those a writer wrote (places below
    // `placeCount`), the current ones: Ended() then holds each current one that was not found,
    // and Began() each found one that was not current, each in delivery order.
    void Update(std::uint32_t placeCount)
    {
        if (!std::is_sorted(_found.begin(), _found.end())) Sort(placeCount);
        Merge();
        std::swap(_pairs, _found);
    }
    // The last Update's; good until the next Update, Renumber or Clear.
    std::span<const Key> Ended() const { return {_ended.data(), _endedCount}; }
    std::span<const Key> Began() const { return {_began.data(), _beganCount}; }
    // Drops from Ended() those `keep(key)` turns down, keeping the order of the rest.
    template <class Keep>
    void KeepEnded(Keep&& keep)
    {
        const auto first = _ended.begin(), last = first + static_cast<std::ptrdiff_t>(_endedCount);
        _endedCount = static_cast<std::size_t>(std::remove_if(first, last, [&keep](Key key) { return !keep(key); }) - first);
    }

private:
    // One stretch of the merge: the current pairs [was, wasEnd) against the found ones [is, isEnd),
    // writing what ended from `ended` on and what began from `began` on. Places are indices into
    // the four arrays rather than pointers: a pointer moves on by a flag times eight, an index by
    // the flag itself, which the compiler adds straight from the comparison.
    struct Stretch {
        std::size_t was, wasEnd, is, isEnd, ended, began;
        std::size_t Left() const { return std::min(wasEnd - was, isEnd - is); }
        // One turn: both sides are written and only the one that went on is kept, so no branch
        // guesses at which (a third of the contacts may begin or end in a step, in no pattern).
        void Turn(const Key* old, const Key* now, Key* endedTo, Key* beganTo)
        {
            const Key w = old[was], i = now[is];
            endedTo[ended] = w;
            beganTo[began] = i;
            const bool endedHere = w < i, beganHere = i < w;
            ended += endedHere;
            began += beganHere;
            was += !beganHere;
            is += !endedHere;
        }
    };
    // Stretches merged side by side: each turn waits for the loads of the one before, so a single
    // merge would go at the pace of its loads rather than of its instructions.
    static constexpr std::size_t Stretches = 2; // more spill their places to memory, which is slower
    // Fewer found pairs than this are merged as one stretch.
    static constexpr std::size_t StretchedFrom = 256;

    // More room for a writer that filled its own, keeping what it wrote. A little at a time: the
    // room is written as it is made, and a step finds about as many pairs as the one before.
    __attribute__((noinline)) Writer Grow(Writer w)
    {
        const auto written = static_cast<std::size_t>(w.at - _found.data());
        ResizeScratch(_found, written + std::max<std::size_t>(written / 64, 256));
        return {_found.data() + written, _found.data() + _found.size()};
    }

    // Fills _ended and _began, each in key order, and their counts.
    void Merge()
    {
        const std::size_t oldCount = _pairs.size(), newCount = _found.size();
        ResizeScratch(_ended, oldCount);
        ResizeScratch(_began, newCount);
        const Key* const old = _pairs.data();
        const Key* const now = _found.data();
        Key* const ended = _ended.data();
        Key* const began = _began.data();
        // Split at found keys: each stretch takes the current pairs from the first not below its
        // key, so a pair kept is on both sides of one stretch.
        const std::size_t count = newCount < StretchedFrom ? 1 : Stretches;
        std::array<Stretch, Stretches> stretches;
        std::size_t oldFrom = 0, newFrom = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t newTo = k + 1 == count ? newCount : newCount * (k + 1) / count;
            const std::size_t oldTo =
                k + 1 == count ? oldCount : static_cast<std::size_t>(std::lower_bound(old + oldFrom, old + oldCount, now[newTo]) - old);
            stretches[k] = {oldFrom, oldTo, newFrom, newTo, oldFrom, newFrom};
            oldFrom = oldTo;
            newFrom = newTo;
        }
        // Side by side for as many turns as every stretch surely has, again until one runs out.
        for (std::size_t turns = 0; count == Stretches;) {
            turns = stretches[0].Left();
            for (std::size_t k = 1; k < Stretches; ++k) turns = std::min(turns, stretches[k].Left());
            if (turns == 0) break;
            for (; turns > 0; --turns)
                for (Stretch& stretch : stretches) stretch.Turn(old, now, ended, began);
        }
        // Each stretch's rest on its own, and their outputs closed up in order.
        _endedCount = _beganCount = 0;
        oldFrom = newFrom = 0;
        for (Stretch& x : std::span(stretches).first(count)) {
            while (x.was != x.wasEnd && x.is != x.isEnd) x.Turn(old, now, ended, began);
            x.ended = static_cast<std::size_t>(std::copy(old + x.was, old + x.wasEnd, ended + x.ended) - ended);
            x.began = static_cast<std::size_t>(std::copy(now + x.is, now + x.isEnd, began + x.began) - began);
            _endedCount = CloseUp(ended, _endedCount, oldFrom, x.ended);
            _beganCount = CloseUp(began, _beganCount, newFrom, x.began);
            oldFrom = x.wasEnd;
            newFrom = x.isEnd;
        }
    }
    // Moves list[from, to) down to list + count (never above from); returns the new count.
    static std::size_t CloseUp(Key* list, std::size_t count, std::size_t from, std::size_t to)
    {
        if (count != from) std::copy(list + from, list + to, list + count);
        return count + (to - from);
    }

    // By the earlier place with one count over the places, then each place's few pairs by the
    // later one where they sit (a long run sorted whole). Pairs found cell by cell come with each
    // place's pairs already in order, so that last pass is skipped when one look over the counted
    // order finds no pair below the one before it; every pass but that one has no branch on the
    // keys.
    void Sort(std::uint32_t placeCount)
    {
        FillScratch(_counts, std::size_t{placeCount} + 1, 0u);
        for (const Key key : _found) _counts[Earlier(key) + 1] += 1;
        std::uint32_t before = 0;
        for (std::uint32_t& count : _counts) count = before += count;
        ResizeScratch(_sorted, _found.size());
        for (const Key key : _found) _sorted[_counts[Earlier(key)]++] = key;
        std::swap(_found, _sorted);
        std::size_t descents = 0;
        for (std::size_t k = 1; k < _found.size(); ++k) descents += _found[k] < _found[k - 1];
        if (descents == 0) return;
        for (std::size_t begin = 0; begin < _found.size();) {
            std::size_t end = begin + 1;
            while (end < _found.size() && Earlier(_found[end]) == Earlier(_found[begin])) ++end;
            const auto first = _found.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = _found.begin() + static_cast<std::ptrdiff_t>(end);
            if (end - begin > 16) {
                std::sort(first, last);
            } else {
                for (auto i = first + 1; i < last; ++i)
                    for (auto j = i; j > first && *j < *(j - 1); --j) std::iter_swap(j, j - 1);
            }
            begin = end;
        }
    }

    std::vector<Key> _pairs; // the current contacts, in delivery order
    std::vector<Key> _found; // this step's, as found
    std::vector<Key> _sorted;
    std::vector<Key> _ended, _began; // what the last merge found ended and began, their counts beside
    std::size_t _endedCount = 0, _beganCount = 0;
    std::vector<std::uint32_t> _counts;
};

} // namespace engine
