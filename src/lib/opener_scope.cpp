/*
 * Matches the URL's start against each allowed scheme prefix, case-sensitively.
 */
#include "lib/opener_scope.h"

namespace kelpa {

bool in_opener_scope(std::string_view url) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    // substr clamps to the length, so a URL shorter than a prefix just fails.
    if (url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace kelpa
