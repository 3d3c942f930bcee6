// The duplicate finder: gathers candidates from the model stores and the user's folders, then
// narrows them down in stages of growing cost: same length, same last 4,096 bytes, same first
// 1,048,576 bytes, same whole content. A stage that read a file whole settles it: its digest is the
// whole file's, and no later stage reads it. A blob named by its own digest is never read in full;
// a length group made only of such blobs is not read at all. Each path is read at most once per
// stage, on several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duplicates/duplicate_candidate.h"
#include "duplicates/model_store.h"
#include "platform/platform.h"

namespace kelpa {

class HelperBudget;

struct DuplicateGroup {
  std::string name;
  std::vector<DuplicateCandidate> copies;  // two or more, by label, then display
  uint64_t reclaimable = 0;                // every copy's bytes on disk but the largest; never 0
};

using OnFile = std::function<void(std::string_view path)>;

// Groups by reclaimable bytes, largest first; empty when the cancel flag is seen before a file is
// hashed. `threads` hashing workers (0: one per core); within a scan, drawn from its helper budget.
// A file no path text names exactly (is_offerable_path) is no copy of its own, which
// `unshown_names`, when given, is told.
std::vector<DuplicateGroup> find_model_duplicates(const platform::FileSystem& fs, const DuplicateRoots& roots,
                                                  const std::atomic<bool>& cancel, const OnFile& on_file,
                                                  unsigned threads = 0, HelperBudget* budget = nullptr,
                                                  bool* unshown_names = nullptr);

// The narrowing alone, over candidates already gathered.
std::vector<DuplicateGroup> narrow_to_duplicates(const platform::FileSystem& fs,
                                                 std::vector<DuplicateCandidate> candidates,
                                                 const std::atomic<bool>& cancel, const OnFile& on_file,
                                                 unsigned threads, HelperBudget* budget = nullptr);

// None when removing every copy but one would free nothing (cloud placeholders, say).
//   names: the last part of the first non-Ollama copy's display ("old\\report.pdf" => "report.pdf"),
//   else the first copy's whole display
std::optional<DuplicateGroup> summarize_duplicate_group(std::vector<DuplicateCandidate> copies);

}  // namespace kelpa
