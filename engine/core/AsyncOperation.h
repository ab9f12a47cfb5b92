#pragma once
// The status of work that completes on a later frame (a scene load, an asset load).
// Copies share one state; a routine can wait for it with `co_await WaitFor(op)`.

#include <memory>
#include <string>

namespace engine {

class AsyncOperation {
public:
    AsyncOperation() : _state(std::make_shared<State>()) {}

    bool IsDone() const { return _state->done; }
    bool Succeeded() const { return _state->done && _state->error.empty(); }
    // Empty unless the operation failed.
    const std::string& Error() const { return _state->error; }

    // ---- for the code that performs the work ----
    void Complete() { _state->done = true; }
    void Fail(std::string error)
    {
        _state->error = error.empty() ? std::string("failed") : std::move(error);
        _state->done = true;
    }

private:
    struct State {
        bool done = false;
        std::string error;
    };
    std::shared_ptr<State> _state;
};

} // namespace engine
