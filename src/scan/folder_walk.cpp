#include "scan/folder_walk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/win_path.h"
#include "scan/shared_walks.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

struct Folder {
  std::string path;
  uint32_t depth;
  uint32_t root;  // which of the walk's starting folders it lies under
};

// Thread start-up costs about as much as listing a few folders, so a walk only brings in helpers
// once it has listed this many and still has more than one waiting.
inline constexpr size_t kFoldersBeforeHelpers = 8;

// A listing slower than this waited on the disk: one from memory takes some microseconds a folder
// and a few an entry, one that reads the disk a tenth of a millisecond or more. A walk's calling
// thread times its first folders; when half of them waited, so does the scan. A thread the
// scheduler set aside makes a folder or two look slow, not half of them.
inline constexpr uint64_t kSlowListingNs = 100'000;
inline constexpr uint64_t kSlowListingNsPerEntry = 8'000;
inline constexpr size_t kTimedFolders = 16;

// Folders are the work items. Each worker keeps its own queue, takes its newest folder first (so the
// walk stays depth-first and small) and, when it runs dry, steals the oldest folder of another
// worker (the biggest untouched subtree). The calling thread is worker 0 and starts the others only
// once the tree shows some size, so sizing a small folder costs no thread.
class Walk {
 public:
  Walk(const platform::Platform& platform, const WalkSettings& settings)
      : platform_(platform),
        settings_(settings),
        threads_(settings.threads),
        shared_(settings.context ? settings.context->shared_walks() : nullptr),
        // A walk to the bottom or one that stops at a flag counts what no other walk does.
        sharing_(shared_ && !settings.flag && !settings.whole_depth) {
    const unsigned cores = core_count();
    // Only a walk left to choose its own threads takes more when the scan waits on the disk.
    widens_on_disk_ = threads_ == 0 && shared_;
    if (threads_ == 0) threads_ = cores;
    places_ = widens_on_disk_ ? cores * kThreadsPerCoreOnDisk : threads_;
    for (unsigned i = 0; i < places_; ++i) workers_.push_back(std::make_unique<Worker>());
  }

  std::vector<SizeAndFiles> run(const std::vector<std::string>& folders, uint32_t depth) {
    for (auto& worker : workers_) {
      worker->totals.resize(folders.size());
      worker->reach.resize(folders.size(), Reach{depth, false});
    }
    if (sharing_) walk_id_ = shared_->begin_walk(folders, settings_.skip_node_modules);
    try {
      // Pushed last first, so the calling thread starts with the first folder.
      for (size_t i = folders.size(); i-- > 0;) {
        push(*workers_[0], Folder{folders[i], depth, static_cast<uint32_t>(i)});
      }
      run_workers();
      if (sharing_) take_answers_of_earlier_walks();
    } catch (...) {
      // Walks waiting for this one's folders must not wait forever.
      if (sharing_) shared_->end_walk(walk_id_, folders, settings_.skip_node_modules, {});
      throw;
    }
    std::vector<SizeAndFiles> totals(folders.size());
    std::vector<MeasuredFolder> answers(folders.size());
    for (const auto& worker : workers_) {
      for (size_t i = 0; i < totals.size(); ++i) {
        totals[i].bytes += worker->totals[i].bytes;
        totals[i].files += worker->totals[i].files;
        totals[i].flagged = totals[i].flagged || worker->totals[i].flagged;
        totals[i].holds_mount_point = totals[i].holds_mount_point || worker->totals[i].holds_mount_point;
        totals[i].holds_skipped = totals[i].holds_skipped || worker->totals[i].holds_skipped;
        totals[i].newest = std::max(totals[i].newest, worker->totals[i].newest);
        answers[i].height = std::max(answers[i].height, worker->reach[i].deepest - depth);
        answers[i].cut = answers[i].cut || worker->reach[i].cut;
      }
    }
    if (sharing_) {
      const bool usable = !settings_.context->cancelled();
      for (size_t i = 0; i < totals.size(); ++i) {
        answers[i].size = totals[i];
        answers[i].start_depth = depth;
        answers[i].usable = usable;
      }
      shared_->end_walk(walk_id_, folders, settings_.skip_node_modules, answers);
    }
    return totals;
  }

 private:
  // How deep a starting folder's walk went: the deepest folder listed, and whether the depth rule
  // left folders below unread.
  struct Reach {
    uint32_t deepest;
    bool cut;
  };

  struct alignas(64) Worker {
    std::mutex mutex;
    std::deque<Folder> folders;
    std::vector<SizeAndFiles> totals;  // by starting folder
    std::vector<Reach> reach;          // by starting folder
    std::vector<Folder> left_to_earlier_walks;
    std::string entry_path;
    std::string file_path;                // the last file listed, named in the folder's progress report
    std::vector<std::string> file_names;  // of the folder being listed, for WalkSettings::each_folder
  };

  void run_workers() {
    // The calling thread lists too, so within a scan it holds a place while it does: helpers then
    // never outnumber the cores that the walks' own threads and hashing leave, and the thread that
    // hashes the longest copy, which the scan waits for last, keeps its core.
    if (shared_) shared_->helpers().overdraw(1);
    work(0);
    if (shared_) shared_->helpers().give_back(1);
    for (auto& helper : helpers_) helper.join();
    if (shared_) shared_->helpers().give_back(live_helpers_.load());
    helpers_.clear();
    live_helpers_ = 0;
    vacated_.clear();
    next_index_ = 1;
  }

  // Folders an earlier walk claimed: its answer where it is the one this walk would count, else
  // this walk lists them after all. Waits only once this walk's own listing is done and its helpers
  // are given back.
  void take_answers_of_earlier_walks() {
    std::vector<Folder> left;
    for (auto& worker : workers_) {
      for (auto& folder : worker->left_to_earlier_walks) left.push_back(std::move(folder));
      worker->left_to_earlier_walks.clear();
    }
    if (left.empty()) return;
    Worker& caller = *workers_[0];
    std::vector<Folder> again;
    for (auto& folder : left) {
      MeasuredFolder answer = shared_->wait_for(folder.path, settings_.skip_node_modules);
      if (!same_answer_at(answer, folder.depth)) {
        again.push_back(std::move(folder));
        continue;
      }
      SizeAndFiles& total = caller.totals[folder.root];
      total.bytes += answer.size.bytes;
      total.files += answer.size.files;
      total.holds_mount_point = total.holds_mount_point || answer.size.holds_mount_point;
      total.holds_skipped = total.holds_skipped || answer.size.holds_skipped;
      total.newest = std::max(total.newest, answer.size.newest);
      Reach& reach = caller.reach[folder.root];
      reach.deepest = std::max(reach.deepest, folder.depth + answer.height);
      reach.cut = reach.cut || answer.cut;
      // Counted once for this pass too, so its running total is what listing the folder would give.
      if (answer.size.bytes > 0) report_scan_progress(*settings_.context, folder.path, answer.size.bytes);
    }
    if (again.empty()) return;
    leaving_to_earlier_walks_ = false;
    for (auto& folder : again) push(caller, std::move(folder));
    run_workers();
  }

  void work(unsigned self) {
    Folder folder;
    for (;;) {
      if (take(self, folder)) {
        const bool timed = self == 0 && timed_folders_ < kTimedFolders && widens_on_disk_;
        const uint64_t start = timed ? platform_.clock.monotonic_ns() : 0;
        size_t entries = visit(*workers_[self], folder);
        if (timed) note_listing(platform_.clock.monotonic_ns() - start, entries);
        if (pending_.fetch_sub(1) == 1) {
          wake_all();
          return;
        }
        if (self == 0) {
          ++folders_listed_by_caller_;
          start_helpers_when_worthwhile();
        } else if (shared_ && shared_->helpers().overdrawn()) {
          leave(self);
          return;
        }
        continue;
      }
      if (pending_.load() == 0) return;
      wait_for_work();
    }
  }

  // The calling thread's own listings, timed until the scan is known to wait on the disk or not.
  void note_listing(uint64_t ns, size_t entries) {
    ++timed_folders_;
    if (ns > kSlowListingNs + kSlowListingNsPerEntry * entries) ++slow_folders_;
    if (timed_folders_ == kTimedFolders && slow_folders_ * 2 >= kTimedFolders) shared_->helpers().mark_on_disk();
  }

  // How many entries the folder held; 0 for one not listed here.
  size_t visit(Worker& worker, const Folder& folder) {
    const bool to_the_bottom = settings_.flag || settings_.whole_depth;
    const bool counted = folder.depth <= kMaxWalkDepth || to_the_bottom;
    if (!counted) {
      // A starting folder already too deep counts nothing here, though from higher up it would.
      worker.reach[folder.root].cut = true;
      return 0;
    }
    if (settings_.context && settings_.context->cancelled()) return 0;
    if (flagged_.load(std::memory_order_relaxed)) return 0;
    const bool watched = settings_.each_folder && folder.root < settings_.watched.size() &&
                         settings_.watched[folder.root];
    if (sharing_ && leaving_to_earlier_walks_ && !watched &&
        shared_->claimed_before(folder.path, settings_.skip_node_modules, walk_id_)) {
      worker.left_to_earlier_walks.push_back(folder);
      return 0;
    }
    size_t entries = 0;
    Reach& reach = worker.reach[folder.root];
    reach.deepest = std::max(reach.deepest, folder.depth);
    std::string& entry_path = worker.entry_path;
    entry_path = win_path::join(folder.path, "");
    const size_t base = entry_path.size();
    SizeAndFiles& total = worker.totals[folder.root];
    // One report per folder: a shared counter and a clock read for every file cost more than the
    // view gains from seeing the total move within a folder.
    uint64_t folder_bytes = 0;
    bool any_file = false;
    bool skipped_here = false;
    bool cut_here = false;
    if (watched) worker.file_names.clear();
    auto visit_entry = [&](const platform::DirEntry& entry) {
      ++entries;
      entry_path.resize(base);
      entry_path += entry.name;
      if (settings_.flag && settings_.flag(entry_path)) {
        worker.totals[folder.root].flagged = true;
        flagged_.store(true, std::memory_order_relaxed);
      }
      if (entry.is_name_surrogate()) {
        if (entry.is_mount_point()) worker.totals[folder.root].holds_mount_point = true;
        return;
      }
      total.newest = std::max(total.newest, entry.mtime);
      if (entry.is_directory()) {
        if (settings_.skip_node_modules && is_skip_name(entry.name)) {
          total.holds_skipped = true;
          skipped_here = true;
          return;
        }
        if (folder.depth < kMaxWalkDepth || to_the_bottom) {
          push(worker, Folder{entry_path, folder.depth + 1, folder.root});
        } else {
          reach.cut = true;
          cut_here = true;
        }
        return;
      }
      if (watched) worker.file_names.push_back(entry.name);
      uint64_t size = file_size_on_disk(platform_.fs, entry_path, entry.length, entry.allocated);
      if (entry.links > 1 && shared_) shared_->linked_files().note(platform_.fs, entry, size, entry_path);
      folder_bytes += size;
      any_file = true;
      if (settings_.context) worker.file_path.assign(entry_path);
      total.bytes += size;
      ++total.files;
    };
    // A watched folder is told while it is still open, so what its watcher reads there is found
    // from the folder, not looked up again from the drive down.
    auto tell = [&](const platform::OpenFolder& open) {
      settings_.each_folder(ListedFolder{folder.path, folder.root, folder.depth, folder_bytes, skipped_here, cut_here,
                                         &worker.file_names, &open});
    };
    auto failure = watched ? platform_.fs.list_dir_open(folder.path, visit_entry, tell)
                           : platform_.fs.list_dir(folder.path, visit_entry);
    if (settings_.context) settings_.context->note_listing(failure);
    if (settings_.context && any_file) report_scan_progress(*settings_.context, worker.file_path, folder_bytes);
    return entries;
  }

  void push(Worker& worker, Folder folder) {
    // Counted before it can be stolen, so the count never reaches zero while work remains.
    pending_.fetch_add(1);
    {
      std::lock_guard lock(worker.mutex);
      worker.folders.push_back(std::move(folder));
    }
    queued_.fetch_add(1);
    if (sleepers_.load() > 0) {
      std::lock_guard lock(idle_mutex_);
      idle_.notify_one();
    }
  }

  bool take(unsigned self, Folder& out) {
    if (pop(*workers_[self], true, out)) return true;
    // Only places some worker held can hold folders.
    const unsigned used = next_index_.load();
    for (unsigned i = 1; i < used; ++i) {
      if (pop(*workers_[(self + i) % used], false, out)) return true;
    }
    return false;
  }

  bool pop(Worker& worker, bool newest, Folder& out) {
    std::lock_guard lock(worker.mutex);
    if (worker.folders.empty()) return false;
    if (newest) {
      out = std::move(worker.folders.back());
      worker.folders.pop_back();
    } else {
      out = std::move(worker.folders.front());
      worker.folders.pop_front();
    }
    queued_.fetch_sub(1);
    return true;
  }

  void wait_for_work() {
    std::unique_lock lock(idle_mutex_);
    sleepers_.fetch_add(1);
    idle_.wait(lock, [&] { return queued_.load() > 0 || pending_.load() == 0; });
    sleepers_.fetch_sub(1);
  }

  void wake_all() {
    std::lock_guard lock(idle_mutex_);
    idle_.notify_all();
  }

  // Called by the calling thread after each folder it lists, so a walk that found the scan's helpers
  // all busy takes them up as other walks give them back.
  void start_helpers_when_worthwhile() {
    const unsigned threads = widens_on_disk_ && shared_->helpers().on_disk() ? places_ : threads_;
    if (refused_ || live_helpers_.load() + 1 >= threads || folders_listed_by_caller_ < kFoldersBeforeHelpers ||
        queued_.load() < 2) {
      return;
    }
    unsigned wanted = threads - 1 - live_helpers_.load();
    if (shared_) {
      if (!shared_->helpers().any_free()) return;
      wanted = shared_->helpers().take(wanted);
    }
    for (; wanted > 0; --wanted) {
      unsigned index = free_index();
      live_helpers_.fetch_add(1);
      try {
        helpers_.emplace_back([this, index] { work(index); });
      } catch (const std::system_error&) {
        // A thread the system refuses only leaves fewer workers: the queues of helpers that never
        // ran stay empty, and measuring must not fail.
        live_helpers_.fetch_sub(1);
        vacate(index);
        refused_ = true;
        if (shared_) shared_->helpers().give_back(wanted);
        return;
      }
    }
  }

  // A worker's place no live helper holds: one a helper left, else one never used. Called by the
  // calling thread only, with fewer than places_ - 1 helpers live.
  unsigned free_index() {
    std::lock_guard lock(vacated_mutex_);
    if (vacated_.empty()) return next_index_++;
    unsigned index = vacated_.back();
    vacated_.pop_back();
    return index;
  }

  void vacate(unsigned index) {
    std::lock_guard lock(vacated_mutex_);
    vacated_.push_back(index);
  }

  // A helper that leaves its walk while the scan's budget is overdrawn. Its queued folders stay for
  // the others to take, and its place for a helper the walk may take up later; it touches neither
  // once it has vacated the place.
  void leave(unsigned self) {
    live_helpers_.fetch_sub(1);
    vacate(self);
    shared_->helpers().give_back(1);
    // Workers asleep for want of work wake to take the folders left behind.
    wake_all();
  }

  const platform::Platform& platform_;
  const WalkSettings& settings_;
  unsigned threads_;
  bool widens_on_disk_ = false;
  unsigned places_;  // workers' places: threads_, or more for a walk that widens on the disk
  size_t timed_folders_ = 0;
  size_t slow_folders_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
  SharedWalks* shared_;
  const bool sharing_;
  bool leaving_to_earlier_walks_ = true;  // only ever changed while the calling thread lists alone
  uint64_t walk_id_ = 0;
  std::vector<std::thread> helpers_;  // every helper started, those that left included
  std::atomic<unsigned> live_helpers_{0};
  std::mutex vacated_mutex_;
  std::vector<unsigned> vacated_;        // places of helpers that left
  std::atomic<unsigned> next_index_{1};  // the first place no worker ever held
  bool refused_ = false;
  size_t folders_listed_by_caller_ = 0;
  std::atomic<size_t> pending_{0};  // folders queued or being listed
  std::atomic<size_t> queued_{0};   // folders waiting in a queue
  std::atomic<unsigned> sleepers_{0};
  std::atomic<bool> flagged_{false};
  std::mutex idle_mutex_;
  std::condition_variable idle_;
};

}  // namespace

std::vector<SizeAndFiles> walk_folders(const platform::Platform& platform, const std::vector<std::string>& folders,
                                       uint32_t depth, const WalkSettings& settings) {
  if (folders.empty()) return {};
  return Walk(platform, settings).run(folders, depth);
}

SizeAndFiles walk_folder(const platform::Platform& platform, std::string_view folder, uint32_t depth,
                         const WalkSettings& settings) {
  return walk_folders(platform, {std::string(folder)}, depth, settings).front();
}

}  // namespace kelpa
