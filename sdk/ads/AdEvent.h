#pragma once
// AdEvent: one event of an ad object or of the ads platform, raised on whatever thread the
// platform raises it (its callback thread, or the main thread when told so).
//
//   const auto id = ad->Events().Closed.Add([] { engine::MainThreadQueue::Main().Post(...); });
//   ad->Events().Closed.Remove(id);
//
// Add and Remove are safe from any thread, also from inside a handler; a handler added or removed
// during a raise takes effect from the next raise. Handlers run in the order they were added.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sdk::ads {

template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Id = std::uint64_t;

    Id Add(Handler handler)
    {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<List>(_handlers ? *_handlers : List{});
        next->push_back({++_lastId, std::make_shared<Handler>(std::move(handler))});
        _handlers = std::move(next);
        return _lastId;
    }

    void Remove(Id id)
    {
        std::lock_guard lock(_mutex);
        if (!_handlers) return;
        auto next = std::make_shared<List>();
        for (const Entry& e : *_handlers)
            if (e.id != id) next->push_back(e);
        _handlers = std::move(next);
    }

    bool Empty() const
    {
        std::lock_guard lock(_mutex);
        return !_handlers || _handlers->empty();
    }

    // Calls every handler outside the lock, on the calling thread.
    void Raise(Args... args) const
    {
        std::shared_ptr<const List> handlers;
        {
            std::lock_guard lock(_mutex);
            handlers = _handlers;
        }
        if (!handlers) return;
        for (const Entry& e : *handlers)
            if (*e.handler) (*e.handler)(args...);
    }

private:
    struct Entry {
        Id id;
        std::shared_ptr<Handler> handler;
    };
    using List = std::vector<Entry>;

    mutable std::mutex _mutex;
    std::shared_ptr<const List> _handlers; // replaced whole, so a raise reads a snapshot
    Id _lastId = 0;
};

} // namespace sdk::ads
