#pragma once
// A map that forgets its least recently used entries once it holds more than a budget.

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine {

template<class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    // The entry's value, now the most recent; nullptr when absent. Valid until the entry is evicted or replaced.
    Value* Find(const Key& key)
    {
        auto it = _index.find(key);
        if (it == _index.end()) return nullptr;
        _order.splice(_order.begin(), _order, it->second);
        return &it->second->value;
    }

    // Adds or replaces the entry as the most recent; `cost` counts against the budget of Trim.
    Value& Insert(const Key& key, Value value, std::size_t cost)
    {
        Erase(key);
        _order.push_front({key, std::move(value), cost});
        _index.emplace(key, _order.begin());
        _totalCost += cost;
        return _order.front().value;
    }

    bool Erase(const Key& key)
    {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        _totalCost -= it->second->cost;
        _order.erase(it->second);
        _index.erase(it);
        return true;
    }

    // Evicts from the least recent end until the total cost and the count are within the limits.
    void Trim(std::size_t maxCost, std::size_t maxCount)
    {
        while (!_order.empty() && (_totalCost > maxCost || _order.size() > maxCount)) {
            const Entry& last = _order.back();
            _totalCost -= last.cost;
            _index.erase(last.key);
            _order.pop_back();
        }
    }

    void Clear()
    {
        _index.clear();
        _order.clear();
        _totalCost = 0;
    }

    std::size_t Count() const { return _order.size(); }
    std::size_t TotalCost() const { return _totalCost; }
    bool Contains(const Key& key) const { return _index.count(key) != 0; }   // does not touch the order

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    std::list<Entry> _order;   // most recent first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> _index;
    std::size_t _totalCost = 0;
};

} // namespace engine
