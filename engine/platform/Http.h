#pragma once
// HTTP requests that never block the main thread. A request runs on a thread of the client; its
// response is handed to the main thread through the engine's main-thread queue, so IsDone() turns
// true during a World::Step and a routine can wait for it frame by frame.
//
//   engine::HttpRequestHandle probe = engine::Http().Send({engine::HttpMethod::Head, url, 5});
//   co_await engine::WaitUntil([&] { return probe.IsDone(); });
//   bool online = probe.Response().Reached();
//
// Dropping the handle releases the request: one still under way is abandoned and its answer
// discarded.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

enum class HttpMethod { Head, Get };

// Why a request got no answer.
enum class HttpError {
    None,             // an answer arrived (whatever its status)
    InvalidUrl,       // not an http:// or https:// address
    Resolve,          // the host name could not be resolved
    Connect,          // refused or unreachable
    Timeout,          // no complete answer within the time-out
    Tls,              // the certificate or the TLS handshake failed
    TooManyRedirects,
    TooLarge,         // the body passed the request's limit
    Transfer,         // the connection broke or the answer was malformed
    Released,         // the handle was dropped before the answer
};
const char* HttpErrorName(HttpError error);

struct HttpResponse {
    HttpError error = HttpError::None;
    int status = 0;          // the final status after redirects; 0 without an answer
    std::string body;        // empty for HEAD
    std::string errorText;   // a readable reason when error is not None
    std::string finalUrl;    // where the redirects ended

    bool Reached() const { return error == HttpError::None && status < 400; } // an answer with no error status
};

struct HttpRequest {
    HttpRequest() = default;
    HttpRequest(HttpMethod m, std::string address, int timeout) : method(m), url(std::move(address)), timeoutSeconds(timeout) {}

    HttpMethod method = HttpMethod::Get;
    std::string url;
    int timeoutSeconds = 5;               // whole seconds for the whole request; used as at least 1
    std::size_t maxBodyBytes = 1u << 20;  // a longer body fails with TooLarge
    // Runs on the main thread with the answer, unless the handle was released first.
    std::function<void(const HttpResponse&)> onComplete;
};

class HttpRequestHandle {
public:
    struct State; // shared with the client's thread

    HttpRequestHandle() = default;
    explicit HttpRequestHandle(std::shared_ptr<State> state);
    ~HttpRequestHandle();
    HttpRequestHandle(HttpRequestHandle&& other) noexcept;
    HttpRequestHandle& operator=(HttpRequestHandle&& other) noexcept;
    HttpRequestHandle(const HttpRequestHandle&) = delete;
    HttpRequestHandle& operator=(const HttpRequestHandle&) = delete;

    bool Valid() const { return _state != nullptr; }
    bool IsDone() const;                  // the response has reached the main thread
    const HttpResponse& Response() const; // only when IsDone()
    void Release();                       // abandons the request; the handle becomes invalid

private:
    std::shared_ptr<State> _state;
};

// Shared between a handle and the client that performs the request. The client writes `response`
// (on any thread) before it completes the request; the handle reads it once done.
struct HttpRequestHandle::State {
    HttpRequest request;
    HttpResponse response;
    bool done = false;                    // main thread only
    std::atomic<bool> released{false};    // the handle let go; the client may stop early

    // For clients: a fresh state for a copy of `request`. States are recycled, the room of their
    // texts included, so a request sent again and again every few seconds allocates nothing
    // once warm. Main thread.
    static std::shared_ptr<State> Make(const HttpRequest& request);
    // For clients: the response has arrived; calls onComplete unless the handle was released.
    // Main thread.
    void Complete();
    // For clients: stores `answer` as the response and Complete()s it on the main thread, through
    // the main-thread queue. Any thread.
    static void Deliver(const std::shared_ptr<State>& state, HttpResponse answer);
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Main thread. Returns at once; `request` is copied, so a caller may keep one and send it again.
    virtual HttpRequestHandle Send(const HttpRequest& request) = 0;
};

// The client in force: libcurl unless a test set another. Main thread.
IHttpClient& Http();
// Null goes back to the libcurl client.
void SetHttpClient(std::shared_ptr<IHttpClient> client);

} // namespace engine
