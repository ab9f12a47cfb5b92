#include "engine/platform/Http.h"

#include "engine/platform/HttpCurl.h"
#include "engine/platform/MainThread.h"

#include <cassert>
#include <mutex>
#include <utility>

namespace engine {

const char* HttpErrorName(HttpError error)
{
    switch (error) {
    case HttpError::None: return "none";
    case HttpError::InvalidUrl: return "invalid url";
    case HttpError::Resolve: return "host not resolved";
    case HttpError::Connect: return "connection failed";
    case HttpError::Timeout: return "timed out";
    case HttpError::Tls: return "TLS failure";
    case HttpError::TooManyRedirects: return "too many redirects";
    case HttpError::TooLarge: return "answer too large";
    case HttpError::Transfer: return "transfer failed";
    case HttpError::Released: return "released";
    }
    return "unknown";
}

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<State> state) : _state(std::move(state)) {}
HttpRequestHandle::~HttpRequestHandle() { Release(); }
HttpRequestHandle::HttpRequestHandle(HttpRequestHandle&& other) noexcept : _state(std::move(other._state)) {}
HttpRequestHandle& HttpRequestHandle::operator=(HttpRequestHandle&& other) noexcept
{
    if (this != &other) {
        Release();
        _state = std::move(other._state);
    }
    return *this;
}

bool HttpRequestHandle::IsDone() const { return _state && _state->done; }

const HttpResponse& HttpRequestHandle::Response() const
{
    assert(IsDone() && "test IsDone() before reading the response");
    return _state->response;
}

void HttpRequestHandle::Release()
{
    if (!_state) return;
    _state->released = true;
    _state.reset();
}

void HttpRequestHandle::State::Complete(HttpResponse answer)
{
    if (released) return;
    response = std::move(answer);
    done = true;
    // Taken out first: the callback may drop the handle, and with it the last hold on the request.
    if (auto then = std::move(request.onComplete)) then(response);
}

void HttpRequestHandle::State::Deliver(const std::shared_ptr<State>& state, HttpResponse answer)
{
    if (state->released) return;
    MainThreadQueue::Main().Post([state, answer = std::move(answer)]() mutable { state->Complete(std::move(answer)); });
}

namespace {

struct ClientState {
    std::mutex mutex;
    std::shared_ptr<IHttpClient> client;
};

ClientState& Clients()
{
    static ClientState state;
    return state;
}

} // namespace

IHttpClient& Http()
{
    ClientState& s = Clients();
    std::lock_guard lock(s.mutex);
    if (!s.client) s.client = MakeCurlHttpClient();
    return *s.client;
}

void SetHttpClient(std::shared_ptr<IHttpClient> client)
{
    ClientState& s = Clients();
    std::lock_guard lock(s.mutex);
    s.client = std::move(client);
}

} // namespace engine
