#include "LoopbackHttpServer.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The caller owns the returned descriptor and must close it.
int ListenOnFreePort(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks a free one
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("could not listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error instead of a SIGPIPE that would end the test process.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    // The socket must be listening before the thread starts, as AcceptLoop polls it at once.
    _listener = ListenOnFreePort(_port);
    _acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Set under the mutex so a hanging connection cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _stopped.notify_all();
    // Joined first, so no connection is added while the list is walked.
    _acceptor.join();
    for (std::thread& t : _connections) t.join();
    close(_listener);
}

void LoopbackHttpServer::Route(std::string path, LoopbackRoute route)
{
    std::lock_guard lock(_mutex);
    _routes[std::move(path)] = std::move(route);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

std::string LoopbackHttpServer::RefusingUrl(const std::string& path)
{
    // A port that was free a moment ago and has nobody listening now.
    int port = 0;
    close(ListenOnFreePort(port));
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!_stopping) {
        pollfd p{_listener, POLLIN, 0};
        // The 20 ms limit bounds how long the destructor waits for this loop.
        if (poll(&p, 1, 20) <= 0) continue;
        const int connection = accept(_listener, nullptr, nullptr);
        if (connection < 0) continue;
        std::lock_guard lock(_mutex);
        _connections.emplace_back([this, connection] {
            Serve(connection);
            close(connection);
        });
    }
}

void LoopbackHttpServer::Serve(int connection)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{connection, POLLIN, 0};
        if (_stopping) return;
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    const size_t methodEnd = request.find(' ');
    // For "GET /remote.json HTTP/1.1" the spaces are at 3 and 16, giving a path of 12 characters
    // from 4. A query string would stay part of it.
    const size_t pathEnd = request.find(' ', methodEnd + 1);
    LoopbackRequest seen{request.substr(0, methodEnd), request.substr(methodEnd + 1, pathEnd - methodEnd - 1)};

    LoopbackRoute route;
    {
        std::unique_lock lock(_mutex);
        _requests.push_back(seen);
        if (auto it = _routes.find(seen.path); it != _routes.end())
            route = it->second;
        else
            route.status = 404;
        if (route.hang) {
            // Waiting releases the mutex, so other connections are still served; this one then
            // closes unanswered.
            _stopped.wait(lock, [this] { return _stopping.load(); });
            return;
        }
    }
    std::string answer = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers) answer += name + ": " + value + "\r\n";
    // A 204 answer must not carry a Content-Length. HEAD gets the length but no body.
    if (route.status != 204) answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    if (seen.method != "HEAD") answer += route.body;
    SendAll(connection, answer);
}

} // namespace testsupport
