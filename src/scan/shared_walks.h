// What the walks of one scan share.
//
// Helpers: steps run at once and each walk would bring one helper per core; together they kept
// several times more threads than cores runnable, and the step that needs a whole core for itself
// (hashing duplicates) waited behind them. Helpers are therefore drawn from one budget, which the
// hashing overdraws (scan/helper_budget.h).
//
// Measured folders: several steps size the same folders (a cache as a whole in one step, its
// children one by one in another). A walk claims its starting folders; a later walk that reaches a
// claimed folder leaves it to the claim's owner and takes the owner's answer once that walk is
// done, where the answer is the same one it would have counted itself. A walk only ever waits for
// walks that began before it, so no two walks wait for each other.
//
// Linked files: every file with several names that the walks count, so that the scan's last pass
// counts each one as a clean would free it (scan/linked_files.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/folder_walk.h"
#include "scan/helper_budget.h"
#include "scan/linked_files.h"

namespace kelpa {

// A folder's answer as a walk that started at `start_depth` counted it.
struct MeasuredFolder {
  SizeAndFiles size;
  uint32_t start_depth = 0;
  uint32_t height = 0;  // how many levels below it the deepest folder listed lies
  bool cut = false;     // the depth rule left folders below it unread
  bool usable = false;  // false for a walk that was cancelled or did not end
};

// Whether a walk reaching the folder at `depth` would count exactly what `measured` holds.
bool same_answer_at(const MeasuredFolder& measured, uint32_t depth);

class SharedWalks {
 public:
  explicit SharedWalks(unsigned helpers, unsigned more_on_disk = 0) : helpers_(helpers, more_on_disk) {}

  HelperBudget& helpers() { return helpers_; }
  LinkedFiles& linked_files() { return linked_files_; }

  // A new walk's number, its starting folders claimed where no earlier walk holds them. Folders are
  // told apart by their text and by whether the walk leaves out the skip names.
  uint64_t begin_walk(const std::vector<std::string>& roots, bool skip_names);
  // Whether a walk that began before `walk` claimed the folder.
  bool claimed_before(std::string_view folder, bool skip_names, uint64_t walk) const;
  // The answer for a folder claimed before, once its walk has ended.
  MeasuredFolder wait_for(const std::string& folder, bool skip_names);
  // Publishes the answers of the folders `walk` claimed and wakes those waiting for them; without
  // answers, the claims end unusable.
  void end_walk(uint64_t walk, const std::vector<std::string>& roots, bool skip_names,
                const std::vector<MeasuredFolder>& answers);

 private:
  struct Claim {
    uint64_t walk = 0;
    bool done = false;
    MeasuredFolder answer;
  };
  static std::string key(std::string_view folder, bool skip_names);

  HelperBudget helpers_;
  LinkedFiles linked_files_;
  mutable std::shared_mutex claims_mutex_;
  std::condition_variable_any ended_;
  std::unordered_map<std::string, Claim> claims_;
  uint64_t walks_ = 0;
  std::atomic<bool> any_claims_{false};
};

}  // namespace kelpa
