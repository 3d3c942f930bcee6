#include "clean/clean_messages.h"

namespace kelpa {

std::string stop_notice(size_t untouched) {
  bool one = untouched == 1;
  return "Stopped after the first failure, so " + std::to_string(untouched) + " remaining item" + (one ? "" : "s") +
         " " + (one ? "was" : "were") +
         " not touched. Turn on \"Ignore System Write Failures\" in Settings to skip failures and keep going.";
}

}  // namespace kelpa
