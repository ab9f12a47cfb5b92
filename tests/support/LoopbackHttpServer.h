#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of code that sends requests: a free port, one
// answer per path, every request recorded. A route can hang (accept and never answer) until the
// server stops, for time-out tests.
//
//   LoopbackHttpServer server;
//   server.Route("/generate_204", {.status = 204});
//   server.Route("/moved", {.status = 302, .headers = {{"Location", "/generate_204"}}});
//   std::string url = server.Url("/generate_204");

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct LoopbackRoute {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hang = false; // read the request, then answer nothing until the server stops
};

struct LoopbackRequest {
    std::string method;
    std::string path;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();  // listening on return
    ~LoopbackHttpServer(); // closes every connection, hanging ones included

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Unrouted paths answer 404.
    void Route(std::string path, LoopbackRoute route);
    int Port() const { return _port; }
    std::string Url(const std::string& path) const;
    std::vector<LoopbackRequest> Requests() const;

    // A loopback address on which nothing listens: a connection there is refused.
    static std::string RefusingUrl(const std::string& path);

private:
    void AcceptLoop();
    void Serve(int connection);

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::condition_variable _stopped;
    std::map<std::string, LoopbackRoute> _routes;
    std::vector<LoopbackRequest> _requests;
    std::vector<std::thread> _connections;
    std::thread _acceptor;
};

} // namespace testsupport
