/*
 * Checks the state that a request's handle and its client share: State::Make builds it from the
 * request, State::Deliver answers it, and the answer shows at the handle once the main queue is
 * drained. One test sends requests in turn and expects the same state object each time with
 * nothing left over. The other releases a request whose answer is still held and sends a second
 * one meanwhile. Both depend on who still holds a state, since that decides whether it may be used
 * again.
 */
#include "engine/platform/Http.h"

#include "engine/platform/HttpScripted.h"
#include "engine/platform/MainThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
namespace {

using State = HttpRequestHandle::State;

void Frame() { MainThreadQueue::Main().Drain(); }

// Lets a whole answer stand as one expression in a table of cases; {} given for a text makes it
// empty.
HttpResponse Answer(HttpError error, int status, std::string body, std::string errorText, std::string finalUrl)
{
    HttpResponse r;
    r.error = error;
    r.status = status;
    r.body = std::move(body);
    r.errorText = std::move(errorText);
    r.finalUrl = std::move(finalUrl);
    return r;
}

// A client whose requests the test answers itself, through the state a client gets.
class HandOverClient final : public IHttpClient {
public:
    HttpRequestHandle Send(const HttpRequest& request) override
    {
        last = State::Make(request);
        return HttpRequestHandle(last);
    }
    // A second owner beside the handle, through which the test looks into the state and answers
    // it.
    std::shared_ptr<State> last;
};

// States are recycled with their texts' room: each request must see its own fields only, and its
// handle only its own answer, whatever the request before it carried.
TEST(HttpRequestStateTest, RequestsOneAfterAnotherCarryNothingOfTheOneBefore)
{
    // At 119 characters it is past what a std::string commonly stores inside itself, so a recycled
    // state has a real buffer to carry over.
    const std::string longUrl = "https://probe.test/" + std::string(100, 'p');
    struct Case {
        const char* name;
        HttpMethod method;
        std::string url;
        int timeoutSeconds;
        std::size_t maxBodyBytes;
        bool withCallback;
        bool releasedBeforeTheAnswer;
        HttpResponse answer;
    };
    // The order is part of the test. A long URL, a large body and a callback come before a short
    // request without them, and the callback that never ran comes right before a request that has
    // none, so a leftover would show in the next round.
    const Case cases[] = {
        {"a long GET with everything in its answer", HttpMethod::Get, longUrl, 9, 8192, true, false,
         Answer(HttpError::None, 200, std::string(3000, 'b'), {}, longUrl + "/final")},
        {"a short HEAD without a callback that fails", HttpMethod::Head, "https://a.test/", 1, 1u << 20, false, false,
         Answer(HttpError::Resolve, 0, {}, "host not resolved: a.test", {})},
        {"an answer with nothing but its status", HttpMethod::Head, longUrl, 5, 1u << 20, false, false,
         Answer(HttpError::None, 204, {}, {}, {})},
        {"a callback whose request is released before its answer", HttpMethod::Get, longUrl, 3, 64, true, true,
         Answer(HttpError::None, 200, "late", {}, longUrl)},
        {"then a request without a callback", HttpMethod::Get, "https://b.test/", 2, 1u << 20, false, false,
         Answer(HttpError::TooLarge, 0, {}, "answer too large", {})},
    };
    HandOverClient client;
    const State* firstState = nullptr;
    int callbacks = 0;
    int expectedCallbacks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(c.method, c.url, c.timeoutSeconds);
        request.maxBodyBytes = c.maxBodyBytes;
        if (c.withCallback) request.onComplete = [&callbacks](const HttpResponse&) { ++callbacks; };
        HttpRequestHandle handle = client.Send(request);
        if (firstState == nullptr) firstState = client.last.get();
        // The handle of the round before died with its loop body and client.last was reset, so
        // that state is free to be handed out again.
        EXPECT_EQ(client.last.get(), firstState) << "the first request's state is taken again";

        // Read before anything is delivered, so it shows what Make left: in the second round the
        // 3000-byte body of the first must be gone.
        const State& sent = *client.last;
        EXPECT_EQ(sent.request.method, c.method);
        EXPECT_EQ(sent.request.url, c.url);
        EXPECT_EQ(sent.request.timeoutSeconds, c.timeoutSeconds);
        EXPECT_EQ(sent.request.maxBodyBytes, c.maxBodyBytes);
        EXPECT_EQ(static_cast<bool>(sent.request.onComplete), c.withCallback);
        EXPECT_FALSE(sent.done);
        EXPECT_FALSE(sent.released);
        EXPECT_EQ(sent.response.error, HttpError::None);
        EXPECT_EQ(sent.response.status, 0);
        EXPECT_EQ(sent.response.body, "");
        EXPECT_EQ(sent.response.errorText, "");
        EXPECT_EQ(sent.response.finalUrl, "");

        if (c.releasedBeforeTheAnswer) handle.Release();
        State::Deliver(client.last, c.answer);
        // Gives up the test's own share; kept, it would stop the state from being taken again in
        // the next round.
        client.last.reset();
        Frame();
        if (c.releasedBeforeTheAnswer) {
            EXPECT_FALSE(handle.IsDone());
        } else {
            ASSERT_TRUE(handle.IsDone());
            const HttpResponse& r = handle.Response();
            EXPECT_EQ(r.error, c.answer.error);
            EXPECT_EQ(r.status, c.answer.status);
            EXPECT_EQ(r.body, c.answer.body);
            EXPECT_EQ(r.errorText, c.answer.errorText);
            EXPECT_EQ(r.finalUrl, c.answer.finalUrl);
            if (c.withCallback) ++expectedCallbacks;
        }
        // Stays at 1 from the first round on: the fourth case is released before its answer and
        // the others have no callback.
        EXPECT_EQ(callbacks, expectedCallbacks);
    }
}

// The slot of a released request is not taken while its client still holds it: a late answer
// reaches no one, and the next request gets only its own.
TEST(HttpRequestStateTest, ALateAnswerAfterItsHandleWentReachesNoOtherRequest)
{
    HttpScriptedClient http;
    // Scripts are used up in the order given. This one is held, so its answer cannot arrive before
    // the second request has been sent.
    http.Script({Answer(HttpError::None, 500, "stale", {}, {}), 0, true});
    http.Script({Answer(HttpError::None, 204, {}, {}, {}), 1});
    int lateCallbacks = 0;
    HttpRequest first(HttpMethod::Get, "https://slow.test/", 5);
    first.onComplete = [&lateCallbacks](const HttpResponse&) { ++lateCallbacks; };
    HttpRequestHandle dropped = http.Send(first);
    dropped.Release();

    // Sent while the client still holds the first state; taking that one again would let the stale
    // 500 land in this handle.
    HttpRequestHandle next = http.Send({HttpMethod::Head, "https://probe.test/generate_204", 5});
    http.ReleaseHeld();
    Frame(); // the late answer arrives
    // This frame brings only the stale answer, as the latency of 1 keeps the real one for the next
    // frame. A finished handle here would mean the wrong answer got in.
    EXPECT_FALSE(next.IsDone());
    EXPECT_EQ(lateCallbacks, 0);
    Frame();
    ASSERT_TRUE(next.IsDone());
    EXPECT_EQ(next.Response().status, 204);
    EXPECT_EQ(next.Response().body, "");
}

} // namespace
} // namespace engine
