// The scan's duplicates category: one item per set of identical files, its copies as sub-items,
// its size what removing every copy but one frees.
//   "report.pdf — 2 copies", Desktop\old\report.pdf and Downloads\report.pdf, reclaim "judgment"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "duplicates/find_duplicates.h"
#include "duplicates/model_store.h"
#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view DUPLICATES_EXPLANATION =
    "Identical copies of the same file, found by comparing contents rather than names. Keep one and remove the "
    "rest. Kelpa won't let you remove every copy. Removed copies go to the Recycle Bin. The size shown is what "
    "removing all but one copy frees; a copy made in File Explorer on a Dev Drive can share space with the "
    "original, so that one may free less.";
// Appended when a copy lives in the Ollama or Hugging Face store.
inline constexpr std::string_view MODEL_COPY_SENTENCE =
    " Removing the Ollama copy also removes the Ollama models that use it; removing a Hugging Face copy means it is "
    "downloaded again if a script asks for it.";

// "...\Desktop" => "Desktop", "...\Downloads" => "Downloads", anything else => "Documents"
std::vector<LabelledFolder> user_folder_label(const std::vector<std::string>& folders);

// One row per copy: its display, path, bytes on disk, "file" and its label as the confidence.
std::vector<SubItem> duplicate_copy_sub_items(const std::vector<DuplicateCandidate>& copies);

ScanItem duplicate_item(DuplicateGroup group);

// The files being hashed show in the scan's progress line; no bytes are added to its total.
void report_duplicate_progress(ProgressContext& progress, std::string_view path);

// Never fails; empty when nothing is found or the scan is cancelled while hashing.
ScanCategory scan_duplicates(const platform::FileSystem& fs, std::string_view home,
                             const std::vector<std::string>& user_folders, ProgressContext& progress);
// The same, with each file about to be hashed handed to on_file instead of the progress line, the
// hashing drawing on `budget` where a scan's walks share one, and `unshown_names` (when given) told
// of a file left out by its name.
ScanCategory scan_duplicates(const platform::FileSystem& fs, std::string_view home,
                             const std::vector<std::string>& user_folders, const std::atomic<bool>& cancel,
                             const OnFile& on_file, HelperBudget* budget = nullptr, bool* unshown_names = nullptr);

}  // namespace kelpa
