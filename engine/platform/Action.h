#pragma once
// Action: a callable that takes nothing and returns nothing, and may be move-only (std::function
// needs copies). Whoever holds an action owns its captures: they are destroyed with it, on the
// thread that destroys it, so handing an action over hands its captures' lifetime over too.
//
// A callable of up to InlineBytes whose move cannot throw is kept inside the action itself, so
// posting the usual continuation (a few pointers and a result) allocates nothing; a bigger one is
// kept on the heap.

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

class Action {
public:
    static constexpr std::size_t InlineBytes = 80;

    Action() noexcept = default;
    Action(std::nullptr_t) noexcept {}
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Action> && std::invocable<std::decay_t<F>&>)
    Action(F&& f)
    {
        using Stored = std::decay_t<F>;
        if constexpr (FitsInline<Stored>) {
            ::new (static_cast<void*>(_storage)) Stored(std::forward<F>(f));
            _ops = &InlineOps<Stored>;
        } else {
            ::new (static_cast<void*>(_storage)) Stored*(new Stored(std::forward<F>(f)));
            _ops = &HeapOps<Stored>;
        }
    }
    Action(Action&& other) noexcept { TakeFrom(other); }
    Action& operator=(Action&& other) noexcept
    {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    ~Action() { Reset(); }

    // Runs the callable; an empty action must not be called.
    void operator()() { _ops->call(_storage); }
    explicit operator bool() const noexcept { return _ops != nullptr; }

private:
    template <class F>
    static constexpr bool FitsInline =
        sizeof(F) <= InlineBytes && alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    struct Ops {
        void (*call)(void* storage);
        void (*move)(void* from, void* to) noexcept; // into empty `to`; `from` is left empty
        void (*destroy)(void* storage) noexcept;
    };

    template <class F>
    static constexpr Ops InlineOps{
        [](void* s) { (*std::launder(static_cast<F*>(s)))(); },
        [](void* from, void* to) noexcept {
            F* f = std::launder(static_cast<F*>(from));
            ::new (to) F(std::move(*f));
            f->~F();
        },
        [](void* s) noexcept { std::launder(static_cast<F*>(s))->~F(); },
    };
    template <class F>
    static constexpr Ops HeapOps{
        [](void* s) { (**std::launder(static_cast<F**>(s)))(); },
        [](void* from, void* to) noexcept { ::new (to) F*(*std::launder(static_cast<F**>(from))); },
        [](void* s) noexcept { delete *std::launder(static_cast<F**>(s)); },
    };

    void TakeFrom(Action& other) noexcept
    {
        if (other._ops == nullptr) return;
        other._ops->move(other._storage, _storage);
        _ops = std::exchange(other._ops, nullptr);
    }
    void Reset() noexcept
    {
        if (_ops != nullptr) std::exchange(_ops, nullptr)->destroy(_storage);
    }

    alignas(std::max_align_t) unsigned char _storage[InlineBytes];
    const Ops* _ops = nullptr;
};

} // namespace engine
