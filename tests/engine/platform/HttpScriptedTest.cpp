/*
 * Checks the scripted client that stands in for the network: its answers come back through the
 * main-thread queue, after a set number of extra frames or when the test lets them go, and a send
 * without a script fails to connect. A Frame is one drain of the shared main queue, so the tests
 * count drains to tell when an answer is due. The last test uses no client and checks how a
 * response judges itself.
 */
#include "engine/platform/HttpScripted.h"

#include "engine/platform/MainThread.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

void Frame() { MainThreadQueue::Main().Drain(); }

TEST(HttpScriptedClientTest, AnswersAfterItsLatencyAndRecordsTheRequest)
{
    HttpScriptedClient http;
    HttpResponse answer;
    answer.status = 204;
    // The latency of 1 costs one extra frame: the first drain leaves the handle open, the second
    // completes it.
    http.Script({answer, 1});
    HttpRequestHandle handle = http.Send({HttpMethod::Head, "https://probe.test/generate_204", 3});
    Frame();
    EXPECT_FALSE(handle.IsDone());
    Frame();
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Response().status, 204);
    EXPECT_TRUE(handle.Response().Reached());
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(http.Requests()[0].method, HttpMethod::Head);
    EXPECT_EQ(http.Requests()[0].timeoutSeconds, 3);
}

TEST(HttpScriptedClientTest, UnscriptedRequestsFailToConnect)
{
    HttpScriptedClient http;
    HttpRequestHandle handle = http.Send({HttpMethod::Get, "https://x.test/", 1});
    Frame();
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Response().error, HttpError::Connect);
    EXPECT_FALSE(handle.Response().Reached());
}

TEST(HttpScriptedClientTest, AReleasedRequestIsNoLongerOpenAndItsAnswerIsDropped)
{
    HttpScriptedClient http;
    // The true holds the answer back until ReleaseHeld, so the handle is sure to be released
    // first.
    http.Script({{}, 0, true});
    HttpRequestHandle handle = http.Send({HttpMethod::Head, "https://x.test/", 1});
    EXPECT_EQ(http.OpenRequests(), 1);
    handle.Release();
    EXPECT_FALSE(handle.Valid());
    EXPECT_EQ(http.OpenRequests(), 0);
    http.ReleaseHeld();
    Frame(); // the answer finds its handle gone and touches nothing
}

TEST(HttpResponseTest, ReachedMeansAnAnswerWithoutAnErrorStatus)
{
    struct Case {
        HttpError error;
        int status;
        bool reached;
    };
    // A redirect status such as 302 still counts as reached, while 404 does not, although both
    // come without a transfer error.
    const Case cases[] = {{HttpError::None, 204, true},   {HttpError::None, 200, true},
                          {HttpError::None, 302, true},   {HttpError::None, 404, false},
                          {HttpError::None, 500, false},  {HttpError::Timeout, 0, false},
                          {HttpError::Connect, 0, false}};
    for (const Case& c : cases) {
        HttpResponse r;
        r.error = c.error;
        r.status = c.status;
        EXPECT_EQ(r.Reached(), c.reached) << HttpErrorName(c.error) << " " << c.status;
    }
}

} // namespace
} // namespace engine
