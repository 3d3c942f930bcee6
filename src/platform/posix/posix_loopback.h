// TCP to 127.0.0.1 with BSD sockets, non-blocking from the start: every wait is a poll bounded by
// what is left of the exchange's deadline, in short slices so a cancel is seen.
#pragma once

#include "platform/network.h"

namespace kelpa::platform {

class PosixLoopback final : public Loopback {
 public:
  std::optional<std::string> exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                      uint64_t deadline_ms, size_t max_reply, const std::atomic<bool>* cancel) override;
};

}  // namespace kelpa::platform
