/*
 * Performs a request as one blocking libcurl transfer on a pool thread. Send makes a state shared
 * by the returned handle and the pool's two callbacks: the first runs Perform, which fills the
 * state's response in place, the second completes the request. Releasing the handle only raises a
 * flag in that state, which OnProgress polls to abort the transfer. The handle reads the response
 * once `done` is set, after Perform has finished writing.
 */
#include "engine/platform/HttpCurl.h"

#include "engine/platform/WorkerPool.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// A long, because curl_easy_setopt is variadic and reads this option as a long.
constexpr long maxRedirects = 5;

// What both libcurl callbacks get as their user pointer. `tooLarge` records why OnBody refused
// data, since libcurl itself reports just a write error.
struct Transfer {
    HttpRequestHandle::State* state;
    bool tooLarge = false;
};

// Called once per received chunk, so the limit is tested before appending. With a limit of 1000
// and 900 bytes held, a chunk of 100 still fits, while one of 101 is refused whole.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::string& body = transfer->state->response.body;
    const size_t bytes = size * count;
    if (body.size() + bytes > transfer->state->request.maxBodyBytes) {
        transfer->tooLarge = true;
        return 0; // stops the transfer
    }
    body.append(data, bytes);
    return bytes;
}

// A non-zero result makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which ErrorOf turns into
// Released.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->state->released ? 1 : 0;
}

HttpError ErrorOf(CURLcode code, const Transfer& transfer)
{
    switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpError::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Resolve;
    case CURLE_COULDNT_CONNECT: return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return HttpError::Tls;
    case CURLE_TOO_MANY_REDIRECTS: return HttpError::TooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK: return HttpError::Released;
    // OnBody's short count arrives here too; the flag tells the size limit from other write
    // failures.
    case CURLE_WRITE_ERROR: return transfer.tooLarge ? HttpError::TooLarge : HttpError::Transfer;
    default: return HttpError::Transfer;
    }
}

// Writes the answer into the state's response, whose texts keep their room from earlier requests.
void Perform(HttpRequestHandle::State& state)
{
    HttpResponse& response = state.response;
    // Drops a partly received body, so a failed response carries the reason alone. The status is
    // still the 0 that Make left.
    auto fail = [&response](HttpError error, const char* text) {
        response.error = error;
        response.errorText.assign(text);
        response.body.clear();
    };
    const std::string& url = state.request.url;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return fail(HttpError::InvalidUrl, "not an http or https address");
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return fail(HttpError::Transfer, "could not start a transfer");
    Transfer transfer{&state};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only the web's own protocols, also after a redirect: an address never reaches a file or a
    // command-like scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOBODY, state.request.method == HttpMethod::Head ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, state.request.timeoutSeconds)));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // time-outs without SIGALRM: other threads run
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this OnProgress would not run and a released
    // request would go on to its end or time-out.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "squadlanes");

    const CURLcode code = curl_easy_perform(c);
    // The buffer holds the more specific text when libcurl wrote one; otherwise the code's general
    // description serves.
    if (const HttpError error = ErrorOf(code, transfer); error != HttpError::None)
        return fail(error, errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // An HTTP error status is still an answer: a 404 ends with error None and status 404, and
    // Reached() is false.
    response.status = static_cast<int>(status);
    if (char* finalUrl = nullptr; curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl)
        response.finalUrl.assign(finalUrl);
}

class CurlHttpClient final : public IHttpClient {
public:
    // Done before a request can reach the pool, so that curl_easy_init on a worker thread does not
    // have to start the library's global set-up.
    CurlHttpClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlHttpClient() override = default;

    HttpRequestHandle Send(const HttpRequest& request) override
    {
        std::shared_ptr<HttpRequestHandle::State> state = HttpRequestHandle::State::Make(request);
        // Both callbacks hold the state, so it outlives a handle dropped in mid-transfer.
        _pool.Run([state] { Perform(*state); },
                  [state](Result<void> performed) {
                      // Perform reports its own failures in the response; if the job itself
                      // failed, the whole response is replaced, with whatever Perform had written
                      // so far.
                      if (!performed) state->response = {HttpError::Transfer, 0, {}, performed.Error(), {}};
                      state->Complete();
                  });
        return HttpRequestHandle(std::move(state));
    }

private:
    // Requests wait on the network, not the processor: a pool of their own keeps a slow server
    // from holding up the shared one.
    WorkerPool _pool{4};
};

} // namespace

std::shared_ptr<IHttpClient> MakeCurlHttpClient() { return std::make_shared<CurlHttpClient>(); }

} // namespace engine
