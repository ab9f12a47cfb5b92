#pragma once
// SlotList: an unordered list whose items each keep their own index in it, so adding and removing
// take constant time: the last item moves into a removed item's place. Made for the registries that
// hundreds of pooled objects join and leave (every object of a World, the renderers, the animators,
// the open asset handles). The order carries no meaning and changes on every removal.
//
//   class Renderer { std::size_t _visualSlot = NoSlot; friend class VisualSystem; ... };
//   SlotList<Renderer*, &Renderer::_visualSlot> _renderers; // a member of VisualSystem
//
// `Ptr` is a raw, unique or shared pointer to the item. `Slot` names the item's std::size_t member
// that holds its index (NoSlot while unlisted), or a function returning a reference to it, for an
// item type that is only declared where the list is. Only the list writes the slot; an item is in
// at most one list through one slot. Not copyable: a copy would share the items' slots.
// Main thread only.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

inline constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);

template <class Ptr, auto Slot>
class SlotList {
public:
    using Item = std::remove_reference_t<decltype(*std::declval<Ptr&>())>;

    SlotList() = default;
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    // True when `item` is in this list.
    bool Contains(const Item& item) const
    {
        const std::size_t slot = SlotOf(const_cast<Item&>(item)); // read only
        return slot < _items.size() && &*_items[slot] == &item;
    }

    // Appends `item`; false, changing nothing, when it is already listed.
    bool Add(Ptr item)
    {
        Item& added = *item;
        if (Contains(added)) return false;
        SlotOf(added) = _items.size();
        if (_items.size() != _items.capacity()) _items.push_back(std::move(item));
        else Grow(std::move(item));
        return true;
    }

    // Takes `item` out and hands back what the list held (the ownership, for an owning pointer);
    // an empty pointer, changing nothing, when it is not listed.
    Ptr Remove(Item& item)
    {
        if (!Contains(item)) return Ptr();
        const std::size_t slot = SlotOf(item);
        Ptr removed = std::move(_items[slot]);
        if (slot != _items.size() - 1) {
            _items[slot] = std::move(_items.back());
            SlotOf(*_items[slot]) = slot;
        }
        _items.pop_back();
        SlotOf(item) = NoSlot;
        return removed;
    }

    // Empties the list; every item counts as unlisted again. Items are released in list order.
    void Clear()
    {
        for (Ptr& p : _items) SlotOf(*p) = NoSlot;
        _items.clear();
    }

    // ---- reading (valid until the next Add, Remove or Clear) ----
    const std::vector<Ptr>& Items() const { return _items; }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    const Ptr& operator[](std::size_t index) const { return _items[index]; }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

private:
    // Out of Add's line, so that an add into room already there (pooled objects joining again)
    // keeps to a few registers.
    [[gnu::noinline]] void Grow(Ptr item) { _items.push_back(std::move(item)); }

    static std::size_t& SlotOf(Item& item) { return std::invoke(Slot, item); }

    std::vector<Ptr> _items;
};

} // namespace engine
