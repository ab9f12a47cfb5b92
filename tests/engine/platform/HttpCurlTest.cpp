/*
 * Drives the curl-backed HTTP client against a loopback server whose routes give plain answers,
 * redirects, an oversized body and a request that runs into its timeout. Send returns a handle at
 * once and the answer shows there only after the main-thread queue is drained, so the tests wait
 * in Await, which steps that queue as frames would. The fixture builds a new server and client for
 * each test, so the server's record of requests starts empty.
 */
#include "engine/platform/HttpCurl.h"

#include "engine/platform/MainThread.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

using testsupport::LoopbackHttpServer;

class HttpCurlTest : public ::testing::Test {
protected:
    HttpCurlTest() : http(MakeCurlHttpClient())
    {
        server.Route("/generate_204", {204, {}, {}, false});
        server.Route("/portal", {200, {}, "<html>sign in</html>", false});
        server.Route("/moved", {302, {{"Location", "/generate_204"}}, {}, false});
        server.Route("/broken", {500, {}, "oops", false});
        server.Route("/hang", {200, {}, {}, true});
        server.Route("/to-file", {302, {{"Location", "file:///etc/hostname"}}, {}, false});
        server.Route("/big", {200, {}, std::string(4096, 'x'), false});
    }

    // Steps frames until the answer reached the main thread; the bound only keeps a broken client
    // from hanging the suite.
    const HttpResponse& Await(HttpRequestHandle& handle)
    {
        // 3000 rounds of at least 5 ms make 15 seconds or more, well above the timeouts of 1 and 2
        // seconds used below, so an expected timeout still ends inside the loop.
        for (int i = 0; i < 3000 && !handle.IsDone(); ++i) {
            MainThreadQueue::Main().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A fatal assertion needs a function that returns void, so this one records the failure
        // and the caller carries on.
        EXPECT_TRUE(handle.IsDone());
        return handle.Response();
    }

    // Declared before the client and so destroyed after it: a transfer still open at the end of a
    // test keeps its server until the client is gone.
    LoopbackHttpServer server;
    std::shared_ptr<IHttpClient> http;
};

TEST_F(HttpCurlTest, AnswersAndFailuresOfTheProbe)
{
    struct Case {
        const char* name;
        HttpMethod method;
        std::string url;
        HttpError error;
        // Stays 0 whenever an error is set, even for the redirect to a file URL, where the server
        // did answer 302 first.
        int status;
        bool reached;
    };
    const Case cases[] = {
        {"no content", HttpMethod::Head, server.Url("/generate_204"), HttpError::None, 204, true},
        {"portal page", HttpMethod::Head, server.Url("/portal"), HttpError::None, 200, true},
        {"redirect followed", HttpMethod::Head, server.Url("/moved"), HttpError::None, 204, true},
        {"not found", HttpMethod::Head, server.Url("/missing"), HttpError::None, 404, false},
        {"server error", HttpMethod::Get, server.Url("/broken"), HttpError::None, 500, false},
        {"refused", HttpMethod::Head, LoopbackHttpServer::RefusingUrl("/generate_204"), HttpError::Connect, 0, false},
        {"hang", HttpMethod::Head, server.Url("/hang"), HttpError::Timeout, 0, false},
        {"not the web", HttpMethod::Get, "file:///etc/hostname", HttpError::InvalidUrl, 0, false},
        {"redirect off the web", HttpMethod::Get, server.Url("/to-file"), HttpError::InvalidUrl, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestHandle handle = http->Send({c.method, c.url, 1});
        const HttpResponse& r = Await(handle);
        EXPECT_EQ(r.error, c.error) << HttpErrorName(r.error) << ": " << r.errorText;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.Reached(), c.reached);
        // An error text comes with a failed transfer only; a 404 or 500 is a complete answer and
        // leaves it empty.
        EXPECT_EQ(r.error == HttpError::None, r.errorText.empty());
    }
}

TEST_F(HttpCurlTest, GetBringsTheBodyAndHeadDoesNot)
{
    HttpRequestHandle get = http->Send({HttpMethod::Get, server.Url("/portal"), 2});
    HttpRequestHandle head = http->Send({HttpMethod::Head, server.Url("/portal"), 2});
    EXPECT_EQ(Await(get).body, "<html>sign in</html>");
    EXPECT_EQ(Await(head).body, "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests are under way together and may reach the server in either order, so only the
    // difference is checked.
    EXPECT_NE(requests[0].method, requests[1].method);
}

TEST_F(HttpCurlTest, ARedirectEndsWhereItPoints)
{
    HttpRequestHandle handle = http->Send({HttpMethod::Get, server.Url("/moved"), 2});
    EXPECT_EQ(Await(handle).finalUrl, server.Url("/generate_204"));
}

TEST_F(HttpCurlTest, ABodyOverTheLimitFails)
{
    HttpRequest request{HttpMethod::Get, server.Url("/big"), 2};
    // A quarter of the 4096 bytes that /big sends; the part that fits must not be handed over
    // either.
    request.maxBodyBytes = 1024;
    HttpRequestHandle handle = http->Send(request);
    const HttpResponse& r = Await(handle);
    EXPECT_EQ(r.error, HttpError::TooLarge);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpCurlTest, AReleasedRequestNeverAnswers)
{
    // Waiting until the server has recorded the request makes the release meet a transfer that is
    // already open.
    HttpRequestHandle handle = http->Send({HttpMethod::Head, server.Url("/hang"), 1});
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    handle.Release();
    EXPECT_FALSE(handle.IsDone());
    // The client lets go of the transfer: destroying it now waits for nothing but that.
    http.reset();
    // Runs whatever the client posted before it went, which must cope with a released handle.
    MainThreadQueue::Main().Drain();
}

} // namespace
} // namespace engine
