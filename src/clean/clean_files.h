// clean_files: removes the selected paths one by one, in order, under the safety rules; each skip
// and failure is reported per path inside the CleanResult, never as an error of the command.
#pragma once

#include <atomic>

#include <optional>
#include <string>
#include <vector>

#include "base/event_sink.h"
#include "base/expected.h"
#include "clean/clean_result.h"
#include "platform/platform.h"

namespace kelpa {

struct CleanRequest {
  std::vector<std::string> paths;
  std::optional<std::vector<std::string>> trash_paths;  // moved to the Recycle Bin instead of deleted
  bool ignore_system_write_failures = false;
  std::vector<std::string> keep_paths;
  // Once raised, the run ends after the item it is removing; the rest are left untouched.
  const std::atomic<bool>* stop = nullptr;
};

// The only error is "Could not find USERPROFILE directory", before anything is touched.
Expected<CleanResult> clean_files(const platform::Platform& platform, EventSink& events, const CleanRequest& request);

}  // namespace kelpa
