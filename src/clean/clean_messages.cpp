/*
 * Builds the two recorded texts that carry numbers: the partial-removal note with its byte count,
 * and the stop notice.
 */
#include "clean/clean_messages.h"

#include "base/byte_text.h"

namespace kelpa {

std::string partly_removed_text(uint64_t went, std::string_view reason) {
  return "Partly removed: " + byte_text(went) + " of it went, and the rest is still there. " + std::string(reason);
}

std::string stop_notice(size_t untouched) {
  // Only exactly one item takes the singular; zero reads "0 remaining items were".
  bool one = untouched == 1;
  return "Stopped after the first failure, so " + std::to_string(untouched) + " remaining item" + (one ? "" : "s") +
         " " + (one ? "was" : "were") +
         " not touched. Turn on \"Ignore System Write Failures\" in Settings to skip failures and keep going.";
}

}  // namespace kelpa
