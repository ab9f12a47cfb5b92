#pragma once
// A list of listeners that a widget or a service invokes: button clicks, value changes, finger
// notices. Listeners are removed by the id AddListener returned.
//
//   auto id = button.onClick.AddListener([this] { HandleFightClicked(); });
//   button.onClick.RemoveListener(id);
//
// Invoking is safe against changes made by the listeners themselves: a listener removed during an
// Invoke is not called afterwards in it, one added during an Invoke is called from the next Invoke on.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t; // 0 never names a listener

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Adds a listener; an empty function is ignored and gets id 0.
    ListenerId AddListener(Listener listener);
    // Removes the listener with this id; false when it was not registered.
    bool RemoveListener(ListenerId id);
    void RemoveAllListeners() { _entries.clear(); }
    std::size_t ListenerCount() const { return _entries.size(); }
    // Calls every listener in the order they were added.
    void Invoke(Args... args);

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> call;
    };
    std::vector<Entry> _entries;
    ListenerId _nextId = 1;
};

template <class... Args>
ListenerId Event<Args...>::AddListener(Listener listener)
{
    if (!listener) return 0;
    const ListenerId id = _nextId++;
    _entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
}

template <class... Args>
bool Event<Args...>::RemoveListener(ListenerId id)
{
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == _entries.end()) return false;
    _entries.erase(it);
    return true;
}

template <class... Args>
void Event<Args...>::Invoke(Args... args)
{
    // A snapshot, so listeners may add or remove listeners (or drop the owner's state) while we go.
    const std::vector<Entry> snapshot = _entries;
    for (const Entry& e : snapshot) {
        const bool stillListening =
            std::any_of(_entries.begin(), _entries.end(), [&e](const Entry& live) { return live.id == e.id; });
        if (stillListening) (*e.call)(args...);
    }
}

} // namespace engine
