/*
 * Tests in_opener_scope, which lets only https, http, mailto and tel links through. Local files,
 * scripts, a custom scheme, an https link missing a slash and the empty string are all refused.
 */
#include "lib/opener_scope.h"

#include <gtest/gtest.h>

namespace kelpa {
namespace {

TEST(OpenerScope, OpensWebMailAndTelephoneLinksOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://kelpa.app/help", true},
      {"http://example.com", true},
      {"mailto:help@kelpa.app", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:/x", false},
      {"kelpa://app/index.html", false},
      {"", false},
  };
  for (auto [url, allowed] : cases) EXPECT_EQ(in_opener_scope(url), allowed) << url;
}

}  // namespace
}  // namespace kelpa
