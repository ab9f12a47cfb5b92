#include "engine/platform/Http.h"

#include "engine/platform/HttpCurl.h"
#include "engine/platform/MainThread.h"

#include <cassert>
#include <mutex>
#include <utility>
#include <vector>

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

void HttpRequestHandle::State::Complete()
{
    if (released) return;
    done = true;
    // Taken out first: the callback may drop the handle, and with it the last hold on the request.
    if (auto then = std::move(request.onComplete)) then(response);
}

void HttpRequestHandle::State::Deliver(const std::shared_ptr<State>& state, HttpResponse answer)
{
    if (state->released) return;
    state->response = std::move(answer);
    MainThreadQueue::Main().Post([state] { state->Complete(); });
}

namespace {

using State = HttpRequestHandle::State;

// A body longer than this is let go with its request rather than kept for the next one.
constexpr std::size_t keptBodyBytes = 4096;

// Requests come and go for as long as the game runs. Each state lives in a slot beside room for its
// shared_ptr's counts; when the last hold on it goes, on whichever thread that is, the slot returns
// to a free list and the next request takes it, with its texts' room.
class StateSlots {
public:
    struct Slot {
        State state;
        alignas(std::max_align_t) unsigned char counts[64]; // the shared_ptr's control block
    };

    // Left alive at exit: a client's thread joined only during exit may still let go of a state.
    static StateSlots& Shared()
    {
        static StateSlots* const slots = new StateSlots;
        return *slots;
    }

    Slot& Take()
    {
        std::lock_guard lock(_mutex);
        if (_free.empty()) {
            _all.push_back(std::make_unique<Slot>());
            _free.reserve(_all.size()); // so Give never allocates
            return *_all.back();
        }
        Slot* slot = _free.back();
        _free.pop_back();
        return *slot;
    }

    void Give(Slot& slot) noexcept
    {
        std::lock_guard lock(_mutex);
        _free.push_back(&slot);
    }

private:
    std::mutex _mutex;
    std::vector<std::unique_ptr<Slot>> _all;
    std::vector<Slot*> _free;
};

// Places the shared_ptr's control block in the slot's room and gives the slot back once the block
// goes (after the last strong and weak hold).
template <class T>
struct SlotAllocator {
    using value_type = T;

    explicit SlotAllocator(StateSlots::Slot& s) noexcept : slot(&s) {}
    template <class U>
    SlotAllocator(const SlotAllocator<U>& other) noexcept : slot(other.slot)
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(sizeof(T) <= sizeof(StateSlots::Slot::counts) && alignof(T) <= alignof(std::max_align_t),
                      "the slot's room is too small for the shared_ptr's control block");
        assert(count == 1);
        (void)count;
        return reinterpret_cast<T*>(slot->counts);
    }
    void deallocate(T*, std::size_t) noexcept { StateSlots::Shared().Give(*slot); }

    template <class U>
    bool operator==(const SlotAllocator<U>& other) const noexcept
    {
        return slot == other.slot;
    }

    StateSlots::Slot* slot;
};

// What the last strong hold lets go of at once rather than when the slot is taken again: the
// callback's captures and a long body.
struct LetGo {
    void operator()(State* state) const noexcept
    {
        state->request.onComplete = nullptr;
        if (state->response.body.capacity() > keptBodyBytes) std::string().swap(state->response.body);
    }
};

// The default response, its texts' room kept.
void Empty(HttpResponse& response)
{
    HttpResponse fresh;
    for (std::string HttpResponse::*text : {&HttpResponse::body, &HttpResponse::errorText, &HttpResponse::finalUrl}) {
        (response.*text).clear();
        (fresh.*text).swap(response.*text);
    }
    response = std::move(fresh);
}

} // namespace

std::shared_ptr<HttpRequestHandle::State> HttpRequestHandle::State::Make(const HttpRequest& request)
{
    StateSlots::Slot& slot = StateSlots::Shared().Take();
    State& state = slot.state;
    try {
        state.request = request; // a copy into the kept texts: no allocation once they are long enough
    } catch (...) {
        StateSlots::Shared().Give(slot);
        throw;
    }
    Empty(state.response);
    state.done = false;
    state.released = false;
    return std::shared_ptr<State>(&state, LetGo{}, SlotAllocator<State>(slot));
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
