// TCP to 127.0.0.1 with BSD sockets: a non-blocking connect bounded by poll, then blocking reads
// and writes bounded by SO_RCVTIMEO and SO_SNDTIMEO.
#pragma once

#include "platform/platform.h"

namespace kelpa::platform {

class PosixLoopback final : public Loopback {
 public:
  std::optional<std::string> exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                      uint64_t io_timeout_ms, size_t max_reply) override;
};

}  // namespace kelpa::platform
