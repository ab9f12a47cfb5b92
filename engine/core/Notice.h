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
//   Add and Remove take the notice's own lock, copy the published list into a new one or the
//   spare (appended, or without the LAST equal callback) and publish it. They may run on any
//   thread; the writers of one notice wait for each other only for the length of one copy, and
//   never for a raise while they hold the lock.
// - Raise and HandlerCount belong to the main thread, which every build checks: elsewhere they log
//   an error and do nothing (no handler is called; the count is 0). A raise marks a read in
//   progress (the main thread's read depth), loads the pointer once and calls that list; it
//   allocates nothing and takes no lock. A handler that adds or removes handlers changes only
//   later raises; a handler may raise other notices, which are delivered at once, nested.
// - Reclamation: writers read only the published list, under the lock, so a replaced list can
//   still be read only by a raise in progress. The writer that replaced it frees it:
//   - on the main thread outside any raise: at once;
//   - on the main thread inside a raise: when the outermost raise ends;
//   - on any other thread: at once, after waiting out the main thread's raises: either none is in
//     progress, or the outermost one in progress ends (it bumps an epoch when someone waits).
//   So once Remove returns on another thread no raise calls the removed handler, and its target
//   may be freed. Lists awaiting their free are bounded whatever other threads do: one per thread
//   inside Add or Remove, plus those replaced by handlers during the main thread's raise.
// - Because of that wait, a handler must never wait for a thread that may be inside Add or Remove.
// - A writer that may free the list it replaced at once keeps it instead as one of the notice's
//   two spares, and a later writer fills a spare (its storage kept) rather than a new list: handlers
//   that come and go with pooled objects, frame after frame, allocate nothing once the lists have
//   grown to their size. No raise can be reading a list kept as a spare.
// - A Notice frees its published list the same way when it is destroyed (static notices: at
//   process exit), and its spare with it, so nothing is left for the leak checker.

#include "engine/platform/MainThread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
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
    NoticeList* nextRetired = nullptr; // link among the lists replaced during a raise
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
    // Main thread, inside a NoticeReadScope.
    const NoticeList* Load() const noexcept { return _list.load(std::memory_order_seq_cst); }

private:
    // An empty list to fill: a spare, or a new one. Under the lock.
    NoticeList* TakeList();
    // Frees `list`, no longer published, once no raise can be reading it; when that is at once,
    // keeps it as a spare if there is room.
    void Retire(NoticeList* list) noexcept;

    std::mutex _writers;
    std::atomic<NoticeList*> _list{nullptr}; // owned
    // Owned, under the lock, read by no raise. Two, since a notice emptied one handler at a time
    // and filled again (2, 1, 0, 1, 2) replaces two lists in a row.
    std::array<NoticeList*, 2> _spares{};
    std::size_t _spareCount = 0;
};

inline std::atomic<int> noticeReadDepth{0};     // reads in progress; written by the main thread only
inline std::atomic<int> noticeReadWaiters{0};   // other threads waiting out those reads
inline NoticeList* noticeRetiredInRead = nullptr; // main thread: lists replaced during a read

// Frees the lists replaced during the read and wakes the threads waiting it out.
void EndOutermostNoticeRead() noexcept;
// Logs that `operation` was called off the main thread.
void RefuseNoticeOffMainThread(const char* operation) noexcept;

// Marks a read of a published list in progress on the main thread.
class NoticeReadScope {
public:
    NoticeReadScope() noexcept
    {
        noticeReadDepth.store(noticeReadDepth.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    }
    ~NoticeReadScope()
    {
        const int depth = noticeReadDepth.load(std::memory_order_relaxed) - 1;
        noticeReadDepth.store(depth, std::memory_order_seq_cst);
        if (depth == 0 && (noticeRetiredInRead != nullptr || noticeReadWaiters.load(std::memory_order_seq_cst) != 0))
            EndOutermostNoticeRead();
    }
    NoticeReadScope(const NoticeReadScope&) = delete;
    NoticeReadScope& operator=(const NoticeReadScope&) = delete;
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

// Lists replaced by Add/Remove (or left by a destroyed notice) and not yet freed, over all notices
// and threads. Any thread; diagnostics for tests and benchmarks.
std::size_t RetiredNoticeListCount() noexcept;

// True while the main thread is inside a raise (of any notice). Main thread.
bool IsNoticeRaiseInProgress() noexcept;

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

    // ---- main thread ----
    // Handlers in the published list. Off the main thread: an error in the log, and 0.
    std::size_t HandlerCount() const
    {
        if (!IsMainThread()) {
            detail::RefuseNoticeOffMainThread("HandlerCount");
            return 0;
        }
        const detail::NoticeReadScope read;
        const detail::NoticeList* list = _core.Load();
        return list ? list->entries.size() : 0;
    }

    // Calls every handler of the list published when the raise begins, first-added first. Off the
    // main thread: an error in the log, and no handler is called.
    void Raise(Args... args) const
    {
        if (!IsMainThread()) return detail::RefuseNoticeOffMainThread("Raise");
        const detail::NoticeReadScope read;
        const detail::NoticeList* list = _core.Load();
        if (list == nullptr) return;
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
