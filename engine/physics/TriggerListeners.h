#pragma once
// The components that may hear a collider's trigger notices, kept by the collider's place in the
// physics world, so a notice reaches its listeners without walking every component of both objects.
//
// Each place has two sides: the collider's own object and the object of the body it reports
// through, when that sits on a parent. A side's list is made from the object's components when it
// is first asked for, and made again only once the object's components changed
// (GameObject::ComponentsVersion) or a component on it turned out not to listen. The list keeps
// the components' order and holds every component that may listen, enabled or not: whether one
// is enabled is for the caller to check at each call. When places close up, Renumber moves the
// lists along with their colliders.
//
// Most notices have nobody to hear them. A place found with no listener on either side is marked
// silent in a dense array of its own, read as the step delivers its notices: one between two
// silent places is passed over there, and nothing else of it is read.
// The mark holds while no component was added to or removed from any object
// (GameObject::ComponentChanges; a listener found out only ever makes a place quieter) and the
// place keeps the body it was found with: the caller forgets the mark when that body may change.

#include "engine/core/GameObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class TriggerListeners {
public:
    enum class Side : std::uint8_t { Own, Body };

    // A run of listeners; stays good until the next call to Of, Renumber or Tidy.
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // The listeners of `object` for the collider at `place` on `side`, made again if stale.
    Range Of(std::uint32_t place, Side side, const GameObject& object)
    {
        if (place < _sides.size()) {
            const Entry& e = _sides[place][static_cast<std::size_t>(side)];
            if (e.version == object.ComponentsVersion()) return e.range;
        }
        return Make(place, side, object);
    }
    Component* At(std::uint32_t i) const { return _listeners[i]; }
    // A listener of this side turned out to hear nothing: the next Of leaves it out.
    void Forget(std::uint32_t place, Side side) { _sides[place][static_cast<std::size_t>(side)].version = 0; }
    // The places nobody can hear, as last found out, at `componentChanges` (GameObject::ComponentChanges()
    // now); a change of it forgets every place's mark. Covers the places below `placeCount`, and is
    // good until the next Renumber or Clear: later marks of places below it show in it while the
    // components' changes stand.
    class Marks {
    public:
        // Both at once, without a branch between: a pair of marks is as good as random.
        bool BothSilent(std::uint32_t a, std::uint32_t b) const { return (_at[a] == _epoch) & (_at[b] == _epoch); }

    private:
        friend class TriggerListeners;
        Marks(const std::uint32_t* at, std::uint32_t epoch) : _at(at), _epoch(epoch) {}
        const std::uint32_t* _at;
        std::uint32_t _epoch;
    };
    Marks SilentMarks(std::uint64_t componentChanges, std::uint32_t placeCount)
    {
        if (componentChanges != _changesSeen) Follow(componentChanges);
        if (placeCount > _silentAt.size()) _silentAt.resize(placeCount, 0);
        return {_silentAt.data(), _epoch};
    }
    // Nobody can hear the collider at `place` as things stand at `componentChanges`.
    void MarkSilent(std::uint32_t place, std::uint64_t componentChanges);
    // The body the collider at `place` reports through may change: its mark goes.
    void Unmark(std::uint32_t place)
    {
        if (place < _silentAt.size()) _silentAt[place] = 0;
    }
    // Places closed up: the side at place p moves to newPlaces[p], or goes when that is `gone`.
    void Renumber(const std::vector<std::uint32_t>& newPlaces, std::uint32_t gone);
    // Drops the runs no side refers to any more, once they are most of the storage.
    void Tidy();
    void Clear();

private:
    Range Make(std::uint32_t place, Side side, const GameObject& object);
    void Follow(std::uint64_t componentChanges);

    struct Entry {
        std::uint64_t version = 0; // the object's ComponentsVersion when made; 0: make it again
        Range range;
    };
    std::vector<std::array<Entry, 2>> _sides; // by place
    // Every side's run, one after the other; a run made again elsewhere leaves its old place
    // unused until Tidy. A run whose object is gone holds stale pointers, never read: no live
    // object shows its version.
    std::vector<Component*> _listeners;
    std::vector<Component*> _spare;
    std::size_t _inUse = 0; // entries referred to by some side
    // By place: the epoch at which the place was found silent; 0 or an older epoch: not known so.
    std::vector<std::uint32_t> _silentAt;
    std::size_t _marked = 0; // every place from here on holds 0: what Renumber has to move stops here
    std::uint32_t _epoch = 1;          // rises whenever the components' changes move
    std::uint64_t _changesSeen = 0;    // GameObject::ComponentChanges() at the epoch's start
};

} // namespace engine
