/*
 * Turns the duplicate finder's groups into the scan's category. User folders are labelled Desktop,
 * Downloads or Documents, model_store_roots adds the stores, and find_model_duplicates returns the
 * groups. Each group becomes one ScanItem whose sub-items are its copies and whose reclaimable
 * bytes add to the category total. The progress-context entry point wraps the plain one and holds
 * one helper place for the step's own thread for its whole run.
 */
#include "duplicates/duplicate_scan.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/shared_walks.h"

namespace kelpa {

// The length of the appended sentence is pinned: editing its text fails to compile until this
// count is updated.
static_assert(MODEL_COPY_SENTENCE.size() == 152);

std::vector<LabelledFolder> user_folder_label(const std::vector<std::string>& folders) {
  std::vector<LabelledFolder> labelled;
  for (const auto& folder : folders) {
    auto name = win_path::file_name(folder);
    std::string label = "Documents";
    // file_name yields an optional; an empty one compares unequal to both names, so a folder with
    // no last component is labelled Documents.
    if (name == "Desktop" || name == "Downloads") label = std::string(*name);
    labelled.push_back({std::move(label), folder});
  }
  return labelled;
}

std::vector<SubItem> duplicate_copy_sub_items(const std::vector<DuplicateCandidate>& copies) {
  std::vector<SubItem> rows;
  for (const auto& copy : copies) {
    rows.push_back(SubItem{platform::to_valid_utf8(copy.display), platform::to_valid_utf8(copy.path), copy.allocated,
                           "file", copy.label});
  }
  return rows;
}

ScanItem duplicate_item(DuplicateGroup group) {
  bool from_model_store = std::any_of(group.copies.begin(), group.copies.end(), [](const auto& copy) {
    return copy.label == "Ollama" || copy.label == "Hugging Face";
  });
  std::string explanation(DUPLICATES_EXPLANATION);
  if (from_model_store) explanation += MODEL_COPY_SENTENCE;
  // Gives names like "report.pdf — 2 copies"; the item's own path is that of the first copy, in
  // the order summarize_duplicate_group left them.
  std::string name = platform::to_valid_utf8(group.name) + " \u2014 " + std::to_string(group.copies.size()) + " copies";
  return ScanItem{std::move(name),        platform::to_valid_utf8(group.copies.front().path),
                  group.reclaimable,      duplicate_copy_sub_items(group.copies),
                  std::move(explanation), Reclaim::Judgment};
}

void report_duplicate_progress(ProgressContext& progress, std::string_view path) {
  report_scan_progress(progress, path, 0);
}

ScanCategory scan_duplicates(const platform::FileSystem& fs, std::string_view home,
                             const std::vector<std::string>& user_folders, ProgressContext& progress) {
  SharedWalks* walks = progress.shared_walks();
  HelperBudget* budget = walks ? &walks->helpers() : nullptr;
  // The step's own thread keeps a place too while it gathers and narrows the candidates: the
  // reading of the largest file can start no sooner, and no thread can share it once it does.
  if (budget) budget->overdraw(1);
  struct GiveBack {
    HelperBudget* budget;
    // The destructor gives the place back on every exit from this function, return or exception,
    // matching the overdraw above.
    ~GiveBack() {
      if (budget) budget->give_back(1);
    }
  } give_back{budget};
  bool unshown_names = false;
  auto category = scan_duplicates(
      fs, home, user_folders, progress.cancel_flag(),
      [&](std::string_view path) { report_duplicate_progress(progress, path); }, budget, &unshown_names);
  if (unshown_names) progress.note_unshown();
  return category;
}

ScanCategory scan_duplicates(const platform::FileSystem& fs, std::string_view home,
                             const std::vector<std::string>& user_folders, const std::atomic<bool>& cancel,
                             const OnFile& on_file, HelperBudget* budget, bool* unshown_names) {
  auto roots = model_store_roots(home, user_folder_label(user_folders));
  // Groups keep the finder's order, and each adds its reclaimable bytes to the category size; a
  // cancelled finder returns no groups, so the category stays empty.
  auto groups = find_model_duplicates(fs, roots, cancel, on_file, 0, budget, unshown_names);
  ScanCategory category;
  for (auto& group : groups) {
    category.size += group.reclaimable;
    category.items.push_back(duplicate_item(std::move(group)));
  }
  return category;
}

}  // namespace kelpa
