// Where the program looks for updates and the key every package must be signed with: fixed in the
// program. A test build (KELPA_TEST_SEAMS) also reads KELPA_TEST_UPDATE_FEED (the feed's address),
// KELPA_TEST_UPDATE_PUBKEY (the key, as configured here) and KELPA_TEST_UPDATE_CA (a PEM file of the
// authorities to trust instead of the system's), so its tests can serve their own feed on loopback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace kelpa {

// What an outside server is held to; tests shorten the time-outs.
struct UpdateLimits {
  size_t feed_bytes = 64 * 1024;
  size_t package_bytes = 256 * 1024 * 1024;
  uint64_t connect_timeout_ms = 15'000;
  uint64_t feed_timeout_ms = 30'000;
  uint64_t package_timeout_ms = 30 * 60'000;
  uint64_t stall_timeout_ms = 30'000;
};

struct UpdateConfig {
  std::string feed_url;
  // The base64 text of a minisign public-key file.
  std::string public_key;
  // Empty: the system's authorities.
  std::string ca_file;
  UpdateLimits limits;
};

UpdateConfig update_config(const platform::Environment& env);

}  // namespace kelpa
