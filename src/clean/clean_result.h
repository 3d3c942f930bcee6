// What a clean answers and reports: CleanResult with its per-path CleanErrors, the CleanProgress
// event payload, and the outcome a special target's remover hands back to the loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_fwd.h"

namespace kelpa {

struct CleanError {
  std::string path;  // the selected path unchanged; "" for the stop notice
  std::string error;
  // What went of the path before it failed or was passed over in part: the rest is still there.
  uint64_t freed_bytes = 0;
  // What stayed because it changed since the scan: neither removed nor counted as freed.
  uint64_t changed_bytes = 0;
};

struct CleanResult {
  bool success = true;
  uint64_t reclaimed_bytes = 0;
  uint64_t trashed_bytes = 0;
  std::vector<std::string> untouched_paths;
  std::vector<CleanError> errors;
  // Selected paths that named nothing when the clean reached them (gone since they were listed):
  // neither removed by this clean nor failed, so the history does not name them.
  std::vector<std::string> gone_paths;
  // Selected folders cleaned around kept paths or mount points inside them: everything else in
  // them went, the folders themselves are still there.
  std::vector<std::string> cleaned_around_paths;
};

struct CleanProgress {
  uint32_t current = 0;  // 1-based
  uint32_t total = 0;
  std::string path;
  uint64_t bytes_reclaimed = 0;  // reclaimed plus trashed before this path
};

struct RemovalOutcome {
  enum class Kind { Freed, Skipped, Failed, Nothing };
  Kind kind = Kind::Nothing;
  uint64_t bytes = 0;
  std::string message;

  // A freed outcome's message is a note on what went, recorded beside the path with its bytes.
  static RemovalOutcome freed(uint64_t bytes, std::string note = {}) { return {Kind::Freed, bytes, std::move(note)}; }
  static RemovalOutcome skipped(std::string message) { return {Kind::Skipped, 0, std::move(message)}; }
  // `bytes`: what went before the failure, booked all the same.
  static RemovalOutcome failed(std::string message, uint64_t bytes = 0) {
    return {Kind::Failed, bytes, std::move(message)};
  }
};

void to_json(Json& j, const CleanError& v);
void to_json(Json& j, const CleanResult& v);
void to_json(Json& j, const CleanProgress& v);

}  // namespace kelpa
