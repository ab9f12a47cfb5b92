#include "engine/physics/TriggerListeners.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {
// Unused places are dropped once they outnumber the used ones (and a few more, so a small world
// does not tidy at every change).
constexpr std::size_t SlackBeforeTidy = 64;
} // namespace

TriggerListeners::Range TriggerListeners::Make(std::uint32_t place, Side side, const GameObject& object)
{
    if (place >= _sides.size()) _sides.resize(place + 1);
    Entry& e = _sides[place][static_cast<std::size_t>(side)];
    e.version = object.ComponentsVersion();
    std::uint32_t count = 0;
    for (const auto& c : object.Components())
        if (c->HearsTriggerEnter() || c->HearsTriggerExit()) count += 1;
    _inUse = _inUse - e.range.count + count;
    // A run that does not grow is written over in place: only this side refers to it.
    if (count > e.range.count) e.range.first = static_cast<std::uint32_t>(_listeners.size());
    e.range.count = count;
    if (e.range.first + count > _listeners.size()) _listeners.resize(e.range.first + count);
    std::uint32_t at = e.range.first;
    for (const auto& c : object.Components())
        if (c->HearsTriggerEnter() || c->HearsTriggerExit()) _listeners[at++] = c.get();
    return e.range;
}

void TriggerListeners::MarkSilent(std::uint32_t place, std::uint64_t componentChanges)
{
    if (componentChanges != _changesSeen) Follow(componentChanges);
    if (place >= _silentAt.size()) _silentAt.resize(place + 1, 0);
    _silentAt[place] = _epoch;
    _marked = std::max(_marked, std::size_t{place} + 1);
}

void TriggerListeners::Follow(std::uint64_t componentChanges)
{
    _changesSeen = componentChanges;
    if (++_epoch != 0) return;
    // Wrapped round: marks of the old epochs must not come back.
    std::fill(_silentAt.begin(), _silentAt.end(), 0);
    _marked = 0;
    _epoch = 1;
}

void TriggerListeners::Renumber(const std::vector<std::uint32_t>& newPlaces, std::uint32_t gone)
{
    std::size_t keptMarks = 0;
    for (std::size_t p = 0; p < newPlaces.size() && p < _marked; ++p)
        if (newPlaces[p] != gone) {
            _silentAt[newPlaces[p]] = _silentAt[p];
            keptMarks = newPlaces[p] + 1;
        }
    // What moved down leaves its old places behind, to be wiped.
    std::fill(_silentAt.begin() + static_cast<std::ptrdiff_t>(keptMarks), _silentAt.begin() + static_cast<std::ptrdiff_t>(_marked), 0);
    _marked = keptMarks;

    // Places only close up, so each moves to one no later than its own: a forward pass is safe.
    std::size_t kept = 0;
    for (std::size_t p = 0; p < newPlaces.size() && p < _sides.size(); ++p) {
        if (newPlaces[p] == gone) {
            for (const Entry& e : _sides[p]) _inUse -= e.range.count;
            continue;
        }
        _sides[newPlaces[p]] = _sides[p];
        kept = newPlaces[p] + 1;
    }
    _sides.resize(kept);
}

void TriggerListeners::Tidy()
{
    if (_listeners.size() <= 2 * _inUse + SlackBeforeTidy) return;
    _spare.clear();
    for (auto& sides : _sides)
        for (Entry& e : sides) {
            const auto from = _listeners.begin() + e.range.first;
            const std::uint32_t first = static_cast<std::uint32_t>(_spare.size());
            _spare.insert(_spare.end(), from, from + e.range.count);
            e.range.first = first;
        }
    std::swap(_listeners, _spare);
    _inUse = _listeners.size();
}

void TriggerListeners::Clear()
{
    _sides.clear();
    _listeners.clear();
    _spare.clear();
    _inUse = 0;
    _silentAt.clear();
    _marked = 0;
}

} // namespace engine
