#pragma once
// An HTTP client for tests of code that sends requests: each request takes the next scripted
// answer, delivered after a number of main-thread drains (frames) or held until released, and
// every request is recorded. With nothing scripted a request fails to connect.
//
//   auto http = std::make_shared<engine::HttpScriptedClient>();
//   http->Script({.response = {.status = 204}, .latencyFrames = 2});
//   engine::SetHttpClient(http);

#include "engine/platform/Http.h"

#include <deque>
#include <mutex>
#include <vector>

namespace engine {

struct ScriptedHttpAnswer {
    HttpResponse response;
    int latencyFrames = 0;
    bool held = false; // answers only on ReleaseHeld()
};

class HttpScriptedClient final : public IHttpClient {
public:
    void Script(ScriptedHttpAnswer answer);
    void ReleaseHeld(); // answers every held request on the next drain

    std::vector<HttpRequest> Requests() const;
    // Requests whose handle is still held by the caller and not yet answered.
    int OpenRequests() const;

    HttpRequestHandle Send(const HttpRequest& request) override;

private:
    mutable std::mutex _mutex;
    std::deque<ScriptedHttpAnswer> _script;
    std::vector<HttpRequest> _requests;
    std::vector<std::pair<std::shared_ptr<HttpRequestHandle::State>, HttpResponse>> _held;
    std::vector<std::weak_ptr<HttpRequestHandle::State>> _sent;
};

} // namespace engine
