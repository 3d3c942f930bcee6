// HTTPS through WinHTTP: https only (redirects too), the server's certificate and name verified by
// the system, the request's size limit, stall rule and time-outs held by the reads themselves.
#pragma once

#include "platform/io_error.h"
#include "platform/network.h"

namespace kelpa::platform {

class WinHttpClient final : public HttpsClient {
 public:
  Expected<std::string, IoError> get(const HttpsRequest& request) override;
};

}  // namespace kelpa::platform
