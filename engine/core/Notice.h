#pragma once
// Notice<Args...>: a typed list of handlers, raised synchronously on the main thread.
//
//   static Notice<bool> OnLevelEnded;
//   OnLevelEnded.Add<&Hud::HandleLevelEnded>(this);     // in OnEnable
//   OnLevelEnded.Remove<&Hud::HandleLevelEnded>(this);  // in OnDisable
//   OnLevelEnded.Raise(true);
//
// A callback is a (target, thunk) pair; two callbacks are equal when both parts are equal, so
// the Remove of a component finds the Add of the same component for the same method. The same
// callback added twice is called twice. Handlers run in the order they were added.
//
// Design note
// - The handler list is immutable once published through one atomic pointer (nullptr = empty).
//   Add and Remove copy the published list into a new one (appended, or without the LAST equal
//   callback) and publish it by compare-and-swap, starting over from the newly published list when
//   another change won. They are lock-free and may run on any thread.
// - Raise reads the pointer once (one acquire load) and calls that list; it allocates nothing and
//   takes no lock. A handler that adds or removes handlers changes only later raises; a handler
//   may raise other notices, which are delivered at once, nested.
// - Reclamation: a replaced list may still be read by a raise in progress (main thread) or by a
//   concurrent writer that loaded it before it was replaced. So it goes onto one process-wide retire
//   stack, and retired lists are freed only on the main thread, only when no raise is in progress
//   (a main-thread raise depth: freed at the end of the outermost raise, or at the next main-thread
//   Add/Remove outside any raise) and only when no writer is inside its copy-and-swap (a writer
//   counter raised before the writer loads the list; the reclaimer takes the whole stack first and
//   then reads the counter, and pushes the lists back when it is not zero). Because a list is never
//   freed while a writer may hold it, a compare-and-swap can never succeed on a reused address.
// - A Notice frees its published list when it is destroyed (static notices: at process exit), and
//   the retire stack is emptied at exit, so nothing is left for the leak checker.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {

using ErasedThunk = void (*)();

struct NoticeEntry {
    void* target = nullptr;
    ErasedThunk thunk = nullptr;
    bool operator==(const NoticeEntry&) const = default;
};

// A published list; never changed once published, never empty (the empty list is nullptr).
struct NoticeList {
    std::vector<NoticeEntry> entries;
    NoticeList* nextRetired = nullptr; // link in the retire stack
};

// The untyped half of a Notice: publication and reclamation of the lists.
class NoticeCore {
public:
    constexpr NoticeCore() = default;
    ~NoticeCore();
    NoticeCore(const NoticeCore&) = delete;
    NoticeCore& operator=(const NoticeCore&) = delete;

    void Add(NoticeEntry entry);
    void Remove(NoticeEntry entry);
    const NoticeList* Load() const noexcept { return _list.load(std::memory_order_acquire); }

private:
    std::atomic<NoticeList*> _list{nullptr}; // owned; replaced lists go to the retire stack
};

bool IsNoticeMainThread() noexcept;
// Frees the retired lists when no raise is in progress and no writer is in flight; main thread.
void ReclaimRetiredNoticeLists() noexcept;

inline int noticeRaiseDepth = 0;                          // main thread only
inline std::atomic<NoticeList*> retiredNoticeLists{nullptr}; // the retire stack

// Marks a raise in progress for the reclaimer.
class NoticeRaiseScope {
public:
    NoticeRaiseScope() noexcept
    {
        assert(IsNoticeMainThread() && "Notice raised off the main thread; hand it to the main thread first");
        ++noticeRaiseDepth;
    }
    ~NoticeRaiseScope()
    {
        if (--noticeRaiseDepth == 0 && retiredNoticeLists.load(std::memory_order_relaxed) != nullptr)
            ReclaimRetiredNoticeLists();
    }
    NoticeRaiseScope(const NoticeRaiseScope&) = delete;
    NoticeRaiseScope& operator=(const NoticeRaiseScope&) = delete;
};

template <class F>
struct MethodClass {};
template <class C, class R, class... P>
struct MethodClass<R (C::*)(P...)> {
    using Type = C;
};
template <class C, class R, class... P>
struct MethodClass<R (C::*)(P...) noexcept> {
    using Type = C;
};
template <class C, class R, class... P>
struct MethodClass<R (C::*)(P...) const> {
    using Type = const C;
};
template <class C, class R, class... P>
struct MethodClass<R (C::*)(P...) const noexcept> {
    using Type = const C;
};

} // namespace detail

// Lists replaced by Add/Remove and not yet freed. Main thread; diagnostics for tests and benchmarks.
std::size_t RetiredNoticeListCount();

template <class... Args>
class Notice {
public:
    // The operation of a callback: called with the callback's target and the notice's arguments.
    using Thunk = void (*)(void* target, Args... args);

    constexpr Notice() = default;

    // ---- handlers: any thread ----
    // Appends `method` called on `target`. `target` must outlive its registration.
    template <auto Method>
    void Add(typename detail::MethodClass<decltype(Method)>::Type* target)
    {
        _core.Add(Entry(ErasedTarget(target), &CallMethod<Method>));
    }
    // Removes the last registration of `method` on `target`; nothing when there is none.
    template <auto Method>
    void Remove(typename detail::MethodClass<decltype(Method)>::Type* target)
    {
        _core.Remove(Entry(ErasedTarget(target), &CallMethod<Method>));
    }
    // A free function (or a captureless lambda converted with +) as a handler.
    template <auto Function>
    void Add()
    {
        _core.Add(Entry(nullptr, &CallFunction<Function>));
    }
    template <auto Function>
    void Remove()
    {
        _core.Remove(Entry(nullptr, &CallFunction<Function>));
    }
    // A raw (target, thunk) pair; equal pairs are the same callback.
    void Add(void* target, Thunk thunk) { _core.Add(Entry(target, thunk)); }
    void Remove(void* target, Thunk thunk) { _core.Remove(Entry(target, thunk)); }

    // Handlers in the published list. Main thread (lists are freed there).
    std::size_t HandlerCount() const
    {
        const detail::NoticeList* list = _core.Load();
        return list ? list->entries.size() : 0;
    }

    // ---- raising: main thread ----
    // Calls every handler of the list published when the raise begins, first-added first.
    void Raise(Args... args) const
    {
        const detail::NoticeList* list = _core.Load();
        if (list == nullptr) return;
        detail::NoticeRaiseScope scope;
        for (const detail::NoticeEntry& e : list->entries) reinterpret_cast<Thunk>(e.thunk)(e.target, args...);
    }

private:
    template <class T>
    static void* ErasedTarget(T* target)
    {
        return const_cast<void*>(static_cast<const void*>(target));
    }
    static detail::NoticeEntry Entry(void* target, Thunk thunk)
    {
        return {target, reinterpret_cast<detail::ErasedThunk>(thunk)};
    }
    template <auto Method>
    static void CallMethod(void* target, Args... args)
    {
        using Class = typename detail::MethodClass<decltype(Method)>::Type;
        (static_cast<Class*>(target)->*Method)(args...);
    }
    template <auto Function>
    static void CallFunction(void*, Args... args)
    {
        static_assert(!std::is_member_function_pointer_v<decltype(Function)>,
                      "a method needs its target: Add<&T::Method>(this)");
        Function(args...);
    }

    detail::NoticeCore _core;
};

} // namespace engine
