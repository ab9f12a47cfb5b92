#pragma once
// The HTTP client on libcurl: HEAD and GET, redirects followed (at most 5), TLS peers and host
// names verified, one time-out for the whole request. Each request runs on a thread of the client's
// own (a slow server never holds up the shared worker pool) and its answer comes back through the
// main-thread queue.

#include "engine/platform/Http.h"

#include <memory>

namespace engine {

std::shared_ptr<IHttpClient> MakeCurlHttpClient();

} // namespace engine
