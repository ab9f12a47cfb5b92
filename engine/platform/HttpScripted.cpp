/*
 * Plays back prepared answers in the order of the Send calls. Send pairs a request with the front
 * of the script at once, then either parks the pair in `_held` or passes it to DeliverAfter; both
 * ways end in State::Deliver, so completion comes through the main-thread queue. One mutex guards
 * the script and the records.
 */
#include "engine/platform/HttpScripted.h"

#include "engine/platform/MainThread.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// Counts down by reposting itself: with 2 frames it passes through the queue twice, then Deliver
// posts the completion as a third pass.
void DeliverAfter(int frames, std::shared_ptr<HttpRequestHandle::State> state, HttpResponse response)
{
    if (frames <= 0) {
        HttpRequestHandle::State::Deliver(state, std::move(response));
        return;
    }
    MainThreadQueue::Main().Post([frames, state = std::move(state), response = std::move(response)]() mutable {
        DeliverAfter(frames - 1, std::move(state), std::move(response));
    });
}

} // namespace

void HttpScriptedClient::Script(ScriptedHttpAnswer answer)
{
    std::lock_guard lock(_mutex);
    _script.push_back(std::move(answer));
}

void HttpScriptedClient::ReleaseHeld()
{
    std::lock_guard lock(_mutex);
    // Deliver only posts, so an onComplete that sends again does not run while `_mutex` is held.
    for (auto& [state, response] : _held) DeliverAfter(0, std::move(state), std::move(response));
    _held.clear();
}

std::vector<HttpRequest> HttpScriptedClient::Requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

int HttpScriptedClient::OpenRequests() const
{
    std::lock_guard lock(_mutex);
    // Weak holds let finished states expire, and an expired entry counts as closed. A held answer
    // keeps its state alive, hence the separate test of `released`.
    return static_cast<int>(std::count_if(_sent.begin(), _sent.end(), [](const auto& weak) {
        auto state = weak.lock();
        return state && !state->released && !state->done;
    }));
}

HttpRequestHandle HttpScriptedClient::Send(const HttpRequest& request)
{
    std::lock_guard lock(_mutex);
    _requests.push_back(request);
    std::shared_ptr<HttpRequestHandle::State> state = HttpRequestHandle::State::Make(request);
    _sent.push_back(state);
    ScriptedHttpAnswer answer;
    if (_script.empty()) {
        // Latency stays 0 and `held` false, so this failure also arrives through the queue, not
        // inside Send.
        answer.response.error = HttpError::Connect;
        answer.response.errorText = "no answer scripted";
    } else {
        answer = std::move(_script.front());
        _script.pop_front();
    }
    if (answer.held)
        _held.emplace_back(state, std::move(answer.response));
    else
        DeliverAfter(answer.latencyFrames, state, std::move(answer.response));
    return HttpRequestHandle(state);
}

} // namespace engine
