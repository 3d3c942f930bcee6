// The network as the core uses it: one exchange with a server on the loopback interface, and one
// HTTPS download held to an outside server's limits.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// The window of the connect attempt numbered `attempt` (from 0): the first is `first_ms`, each
// later one twice the one before. A machine under load can answer a loopback connect late, or drop
// its first SYN, whose resend comes only after a second; a later, longer attempt still reaches a
// running server, while a refused connect ends the exchange at once.
//   loopback_connect_window(500, 0) => 500;  (500, 1) => 1000;  (500, 2) => 2000
inline uint64_t loopback_connect_window(uint64_t first_ms, uint64_t attempt) {
  return first_ms << std::min<uint64_t>(attempt, 16);
}

// One request and its reply over plain TCP with a server on this machine's loopback interface.
class Loopback {
 public:
  virtual ~Loopback() = default;
  // Connects to 127.0.0.1:`port`: an attempt that gets no answer within its window is made again
  // with a fresh socket (loopback_connect_window from `connect_timeout_ms`) until the deadline, and
  // one that is refused ends the exchange. Then writes the whole request, then reads
  // until the server closes the connection. The whole exchange ends within `deadline_ms` however
  // the server paces its bytes, and within a few hundredths of a second once `cancel` (when not
  // null) is set. nullopt on any failure, on either end, and when the reply grows past `max_reply`.
  virtual std::optional<std::string> exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                              uint64_t deadline_ms, size_t max_reply,
                                              const std::atomic<bool>* cancel) = 0;
};

Loopback& refusing_loopback();

// One HTTPS GET with the limits an outside server is held to. Only https addresses are fetched
// (redirects too), the server's certificate always verified.
struct HttpsRequest {
  std::string url;
  size_t max_bytes = 0;  // a longer reply is a failure, announced or not
  uint64_t connect_timeout_ms = 0;
  uint64_t total_timeout_ms = 0;
  // A reply that delivers nothing for this long is a failure, so a stalled server cannot hold a
  // download until the total time-out.
  uint64_t stall_timeout_ms = 0;
  // Authorities trusted instead of the system's (a PEM file); empty in the program itself.
  std::string ca_file;
  // Once the reply's headers are in: its announced length, none when it announced none.
  std::function<void(std::optional<uint64_t>)> on_start;
  // Each piece of the body as it arrives, by its length.
  std::function<void(size_t)> on_chunk;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // The whole body of a success reply; the error (its description the words the user is shown)
  // for a refused or unverified connection, an HTTP error status, a time-out or a body too long.
  virtual Expected<std::string, IoError> get(const HttpsRequest& request) = 0;
};

HttpsClient& refusing_https_client();

}  // namespace kelpa::platform
