#pragma once
// Action: a callable that takes nothing and returns nothing, and may be move-only (std::function
// needs copies). Whoever holds an action owns its captures: they are destroyed with it, on the
// thread that destroys it, so handing an action over hands its captures' lifetime over too.

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Action> && std::invocable<std::decay_t<F>&>)
    Action(F&& f) : _impl(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f)))
    {
    }

    // Runs the callable; an empty action must not be called.
    void operator()() { _impl->Call(); }
    explicit operator bool() const { return _impl != nullptr; }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void Call() = 0;
    };
    template <class F>
    struct Model final : Concept {
        template <class G>
        explicit Model(G&& g) : f(std::forward<G>(g))
        {
        }
        void Call() override { f(); }
        F f;
    };

    std::unique_ptr<Concept> _impl;
};

} // namespace engine
