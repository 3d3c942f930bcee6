/*
 * Builds the update settings from fixed values. A build with KELPA_TEST_SEAMS lets environment
 * variables replace the feed, the key and the authority file, each only when it is set.
 */
#include "update/update_config.h"

namespace kelpa {
namespace {

constexpr const char* kFeedUrl = "https://kelpa.app/updater.json";
// The counterpart of the key that signs the release packages.
constexpr const char* kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREJBMTczQjQzQzY3RjBFNgpSV1RtOEdjOHRIT2gyK0o1ckVRRjVXMWt2TE1IRV"
    "RIWmNxNE5BTTlBNFhNdnk1SVJRWVFrZ0xQbgo=";

}  // namespace

UpdateConfig update_config([[maybe_unused]] const platform::Environment& env) {
  // The two empty braces leave ca_file empty and the limits at their defaults.
  UpdateConfig config{kFeedUrl, kPublicKey, {}, {}};
#ifdef KELPA_TEST_SEAMS
  if (auto feed = env.var("KELPA_TEST_UPDATE_FEED")) config.feed_url = *feed;
  if (auto key = env.var("KELPA_TEST_UPDATE_PUBKEY")) config.public_key = *key;
  if (auto ca = env.var("KELPA_TEST_UPDATE_CA")) config.ca_file = *ca;
#endif
  return config;
}

}  // namespace kelpa
