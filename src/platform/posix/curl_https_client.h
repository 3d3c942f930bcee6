// HTTPS through libcurl: https only (redirects too), the peer's certificate and name verified, the
// request's size limit and time-outs applied by the transfer itself. The library is loaded on the
// first request: with its dozens of dependencies it was a third of every start of the program,
// which mostly never downloads anything.
#pragma once

#include "platform/io_error.h"
#include "platform/network.h"

namespace kelpa::platform {

class CurlHttpsClient final : public HttpsClient {
 public:
  CurlHttpsClient();
  Expected<std::string, IoError> get(const HttpsRequest& request) override;
};

}  // namespace kelpa::platform
