#pragma once
// A first-in first-out queue on one growing ring buffer: once it has grown to the largest size
// it has held, pushing and popping allocate nothing (a std::deque frees and takes blocks as it
// cycles). The game's pools keep their idle instances in these, the main-thread queue and the
// worker pool their actions.

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class RingQueue {
public:
    bool Empty() const { return _count == 0; }
    std::size_t Size() const { return _count; }

    void PushBack(T value)
    {
        if (_count == _items.size()) Grow();
        _items[(_head + _count) % _items.size()] = std::move(value);
        ++_count;
    }
    // The front item, taken out. The queue must not be empty.
    T PopFront()
    {
        assert(_count > 0 && "RingQueue::PopFront on an empty queue");
        T value = std::move(_items[_head]);
        _items[_head] = T();
        _head = (_head + 1) % _items.size();
        --_count;
        return value;
    }
    // The i-th item from the front (0: the front).
    const T& At(std::size_t i) const { return _items[(_head + i) % _items.size()]; }

    // Keeps, in order, only the items for which keep(item) is true.
    template <class Keep>
    void RemoveUnless(Keep&& keep)
    {
        const std::size_t n = _count;
        for (std::size_t i = 0; i < n; ++i) {
            T value = PopFront();
            if (keep(value)) PushBack(std::move(value));
        }
    }
    void Clear()
    {
        for (T& item : _items) item = T();
        _head = 0;
        _count = 0;
    }

private:
    void Grow()
    {
        std::vector<T> bigger(_items.empty() ? 8 : _items.size() * 2);
        for (std::size_t i = 0; i < _count; ++i) bigger[i] = std::move(_items[(_head + i) % _items.size()]);
        _items = std::move(bigger);
        _head = 0;
    }

    std::vector<T> _items;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

} // namespace engine
