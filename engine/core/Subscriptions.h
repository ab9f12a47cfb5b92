#pragma once
// Subscriptions: the notice handlers one component holds, removed together.
//
//   class Hud : public engine::Component {
//   protected:
//       void OnEnable() override
//       {
//           _subscriptions.Add<&Hud::HandleLevelEnded>(EventManager::OnLevelEnded, this);
//           _subscriptions.Add<&Hud::HandleCoins>(EventManager::OnCurrencyChanged, this);
//       }
//       void OnDisable() override { _subscriptions.Clear(); }
//   private:
//       engine::Subscriptions _subscriptions; // its destructor clears what is left
//   };
//
// Handlers join each notice in the order of the Add calls, so a component states its handler order
// once, in OnEnable. Clear removes every handler of the set; the destructor does the same, so a
// component that forgets OnDisable still leaves nothing behind in a process-wide list.
//
// A notice owned by a scene object (a component's own event rather than the hub's) is added with
// that object as `owner`: when the owner is destroyed first, its notice is gone with it and Clear
// skips it.
//
// Main thread only; Add, Remove and Clear may run inside a raise (they change only later raises).

#include "engine/core/Notice.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

class Subscriptions {
public:
    Subscriptions() = default;
    ~Subscriptions() { Clear(); }
    // Handlers point at the component that holds the set, so the set stays where it is.
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;

    // Appends `Method` called on `target` to `notice`'s handlers. `owner`: the scene object that
    // owns `notice`, or nullptr for a notice that outlives every scene object (the hub's).
    template <auto Method, class... Args>
    void Add(Notice<Args...>& notice, typename detail::MethodClass<decltype(Method)>::Type* target,
             const Object* owner = nullptr)
    {
        Entry entry = MakeEntry<Method>(notice, target);
        if (owner != nullptr) entry.owner = Ref<const Object>(owner);
        notice.Add(entry.target, &Call<Method, Args...>);
        _entries.push_back(entry);
    }

    // Takes the last such handler out of `notice` and of the set; nothing when the set has none.
    template <auto Method, class... Args>
    void Remove(Notice<Args...>& notice, typename detail::MethodClass<decltype(Method)>::Type* target)
    {
        const Entry wanted = MakeEntry<Method>(notice, target);
        for (std::size_t i = _entries.size(); i-- > 0;) {
            if (!_entries[i].SameHandler(wanted)) continue;
            RemoveFromNotice(_entries[i]);
            _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }

    // Removes every handler of the set, last added first.
    void Clear()
    {
        while (!_entries.empty()) {
            RemoveFromNotice(_entries.back());
            _entries.pop_back();
        }
    }

    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

private:
    using ErasedThunk = void (*)();

    struct Entry {
        void* notice = nullptr;
        void* target = nullptr;
        ErasedThunk thunk = nullptr;
        void (*remove)(void* notice, void* target, ErasedThunk thunk) = nullptr;
        Ref<const Object> owner; // empty for a notice without an owner

        bool SameHandler(const Entry& o) const { return notice == o.notice && target == o.target && thunk == o.thunk; }
    };

    template <auto Method, class... Args>
    static Entry MakeEntry(Notice<Args...>& notice, typename detail::MethodClass<decltype(Method)>::Type* target)
    {
        Entry entry;
        entry.notice = &notice;
        entry.target = const_cast<void*>(static_cast<const void*>(target));
        entry.thunk = reinterpret_cast<ErasedThunk>(&Call<Method, Args...>);
        entry.remove = &RemoveTyped<Args...>;
        return entry;
    }

    static void RemoveFromNotice(const Entry& entry)
    {
        // A destroyed owner took its notice with it.
        if (entry.owner.Raw() != nullptr && !entry.owner) return;
        entry.remove(entry.notice, entry.target, entry.thunk);
    }

    template <class... Args>
    static void RemoveTyped(void* notice, void* target, ErasedThunk thunk)
    {
        static_cast<Notice<Args...>*>(notice)->Remove(target, reinterpret_cast<typename Notice<Args...>::Thunk>(thunk));
    }

    template <auto Method, class... Args>
    static void Call(void* target, Args... args)
    {
        using Class = typename detail::MethodClass<decltype(Method)>::Type;
        (static_cast<Class*>(target)->*Method)(args...);
    }

    std::vector<Entry> _entries;
};

} // namespace engine
