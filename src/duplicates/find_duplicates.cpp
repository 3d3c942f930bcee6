#include "duplicates/find_duplicates.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "base/win_path.h"
#include "duplicates/candidate_sources.h"
#include "duplicates/hash_file.h"
#include "scan/orderings.h"

namespace kelpa {
namespace {

using Candidates = std::vector<DuplicateCandidate>;

struct FileIdHash {
  size_t operator()(const platform::FileId& id) const { return std::hash<uint64_t>()(id.volume * 31 + id.index); }
};

struct ExtentDigestHash {
  // The digests' leading bytes are already evenly spread.
  size_t operator()(const ExtentDigest& digest) const {
    size_t out;
    std::memcpy(&out, digest.data(), sizeof out);
    return out;
  }
};

// Lists filed under one key, in the order the keys first appear; only lists of two or more count.
template <class Key, class Hash = std::hash<Key>>
class Filing {
 public:
  void file(const Key& key, DuplicateCandidate candidate) {
    auto [it, added] = index_.try_emplace(key, lists_.size());
    if (added) lists_.emplace_back();
    lists_[it->second].push_back(std::move(candidate));
  }
  template <class Visit>
  void for_each_set(Visit visit) {
    for (auto& list : lists_) {
      if (list.size() >= 2) visit(std::move(list));
    }
  }

 private:
  std::unordered_map<Key, size_t, Hash> index_;
  std::vector<Candidates> lists_;
};

// One file gathered twice under one path stays once: of equal paths the one gathered first. The
// group is left in path order.
void drop_repeated_paths(Candidates& group) {
  sort_duplicate_files_by_path(group);
  auto same_path = std::unique(group.begin(), group.end(),
                               [](const auto& a, const auto& b) { return win_path::paths_equal(a.path, b.path); });
  group.erase(same_path, group.end());
}

// One file gathered under two paths (a hard link, a folder reached two ways) stays once: the first
// of the group, which is in path order. Both paths read alike, so a set of matching files can be
// asked once its content is known, sparing the metadata read of every file that matched nothing.
void drop_repeated_files(const platform::FileSystem& fs, Candidates& group) {
  std::unordered_set<platform::FileId, FileIdHash> seen;
  std::erase_if(group, [&](const DuplicateCandidate& candidate) {
    auto id = fs.file_id(candidate.path);
    return id && !seen.insert(*id).second;
  });
}

// A job for each candidate of the lists, in their order; with `with_digest` false, only for those
// whose digest is not known yet. With `compare`, every file of a list but its first is compared with
// that first one instead of hashed: the lists that reach a stage that reads much mostly hold copies.
std::vector<HashJob> jobs_for(const std::vector<Candidates>& lists, bool with_digest, bool compare) {
  std::vector<HashJob> jobs;
  for (const auto& list : lists) {
    std::optional<size_t> first;
    for (const auto& candidate : list) {
      if (!with_digest && candidate.digest) continue;
      jobs.push_back({&candidate, std::nullopt, compare ? first : std::nullopt});
      if (!first) first = jobs.size() - 1;
    }
  }
  return jobs;
}

// One stage of the narrowing: hashes `extent` of every candidate of each list and keeps the sets that
// still match. A set whose files the extent covered whole is settled: its digests are the whole
// files' digests, so it goes to `settled` with them and is not read again. False on cancel.
bool narrow_by_extent(const platform::FileSystem& fs, std::vector<Candidates>& lists, HashExtent extent,
                      const std::atomic<bool>& cancel, const OnFile& on_file, unsigned threads, HelperBudget* budget,
                      std::vector<Candidates>& matching, std::vector<Candidates>& settled) {
  // A last page is read in one call: comparing it with another file's would only add a read.
  auto jobs = jobs_for(lists, true, extent != HashExtent::Tail);
  if (!hash_all(fs, jobs, extent, cancel, on_file, threads, budget)) return false;
  auto job = jobs.begin();
  for (auto& list : lists) {
    if (list.empty()) continue;
    const bool covered = extent_bytes(extent, list.front().length) == list.front().length;
    Filing<ExtentDigest, ExtentDigestHash> by_digest;
    for (auto& candidate : list) {
      const auto& digest = (job++)->digest;
      if (!digest) continue;
      // A digest taken from a blob's name stands as it is, as in the whole-file stage.
      if (covered && !candidate.digest) candidate.digest = Sha256Hex::from_bytes(*digest);
      by_digest.file(*digest, std::move(candidate));
    }
    // Only the sets that matched are put in path order, and sets in the order of their first paths:
    // the order they would have come in had every list been put in path order before its reads.
    std::vector<Candidates> sets;
    by_digest.for_each_set([&](Candidates set) {
      drop_repeated_paths(set);
      if (set.size() >= 2) sets.push_back(std::move(set));
    });
    std::stable_sort(sets.begin(), sets.end(), [](const Candidates& a, const Candidates& b) {
      return path_before(a.front().path, b.front().path);
    });
    for (auto& set : sets) (covered ? settled : matching).push_back(std::move(set));
  }
  return true;
}

}  // namespace

std::optional<DuplicateGroup> summarize_duplicate_group(std::vector<DuplicateCandidate> copies) {
  sort_duplicate_copies(copies);
  uint64_t total = 0;
  uint64_t largest = 0;
  for (const auto& copy : copies) {
    total += copy.allocated;
    largest = std::max(largest, copy.allocated);
  }
  uint64_t reclaimable = total - largest;
  if (reclaimable == 0) return std::nullopt;
  std::string name = copies.front().display;
  auto named = std::find_if(copies.begin(), copies.end(), [](const auto& c) { return c.label != "Ollama"; });
  if (named != copies.end()) {
    if (auto part = win_path::file_name(named->display)) name = std::string(*part);
  }
  return DuplicateGroup{std::move(name), std::move(copies), reclaimable};
}

std::vector<DuplicateGroup> narrow_to_duplicates(const platform::FileSystem& fs, Candidates candidates,
                                                 const std::atomic<bool>& cancel, const OnFile& on_file,
                                                 unsigned threads, HelperBudget* budget) {
  Filing<uint64_t> by_length;
  for (auto& candidate : candidates) {
    uint64_t length = candidate.length;
    by_length.file(length, std::move(candidate));
  }
  // Length groups whose members all carry a digest skip straight to the last stage.
  std::vector<Candidates> to_tail;
  std::vector<Candidates> buckets;
  by_length.for_each_set([&](Candidates group) {
    // A blob's name stands for its content without a read, so which of two paths to one blob stays
    // is settled before the name decides the group's way. Other groups are put in path order (and a
    // path gathered twice kept once) only once their content matched: most never do.
    if (std::any_of(group.begin(), group.end(), [](const auto& c) { return c.digest.has_value(); })) {
      drop_repeated_paths(group);
      drop_repeated_files(fs, group);
    }
    if (group.size() < 2) return;
    bool all_named = std::all_of(group.begin(), group.end(), [](const auto& c) { return c.digest.has_value(); });
    (all_named ? buckets : to_tail).push_back(std::move(group));
  });

  // The last page first: it is one small read per file and tells apart most files that share a
  // length, then the first mebibyte of those that still match.
  std::vector<Candidates> to_partial;
  if (!narrow_by_extent(fs, to_tail, HashExtent::Tail, cancel, on_file, threads, budget, to_partial, buckets))
    return {};
  std::vector<Candidates> to_whole;
  if (!narrow_by_extent(fs, to_partial, HashExtent::Partial, cancel, on_file, threads, budget, to_whole, buckets))
    return {};
  for (auto& bucket : to_whole) buckets.push_back(std::move(bucket));

  auto full_jobs = jobs_for(buckets, false, true);
  if (!hash_all(fs, full_jobs, HashExtent::Whole, cancel, on_file, threads, budget)) return {};
  auto job = full_jobs.begin();
  std::vector<DuplicateGroup> groups;
  for (auto& bucket : buckets) {
    Filing<std::string> by_content;
    for (auto& candidate : bucket) {
      if (!candidate.digest) {
        const auto& digest = (job++)->digest;
        if (!digest) continue;
        candidate.digest = Sha256Hex::from_bytes(*digest);
      }
      std::string key = candidate.digest->text();
      by_content.file(key, std::move(candidate));
    }
    by_content.for_each_set([&](Candidates copies) {
      drop_repeated_files(fs, copies);
      if (copies.size() < 2) return;
      if (auto group = summarize_duplicate_group(std::move(copies))) groups.push_back(std::move(*group));
    });
  }
  sort_by_size_field(groups);
  return groups;
}

std::vector<DuplicateGroup> find_model_duplicates(const platform::FileSystem& fs, const DuplicateRoots& roots,
                                                  const std::atomic<bool>& cancel, const OnFile& on_file,
                                                  unsigned threads, HelperBudget* budget, bool* unshown_names) {
  Candidates candidates;
  gather_ollama_blobs(fs, roots.ollama_models, candidates);
  gather_hugging_face(fs, roots.hugging_face_hub, candidates);
  for (const auto& folder : roots.lm_studio) {
    walk_model_files(fs, folder, kModelStoreMinimum, kLmStudioDepth, "LM Studio", cancel, candidates);
  }
  for (const auto& folder : roots.user_folders) {
    walk_model_files(fs, folder.path, kUserFolderMinimum, kUserFolderDepth, folder.label, cancel, candidates);
  }
  size_t unshown = std::erase_if(candidates, [](const DuplicateCandidate& c) { return !is_offerable_path(c.path); });
  if (unshown_names && unshown > 0) *unshown_names = true;
  return narrow_to_duplicates(fs, std::move(candidates), cancel, on_file, threads, budget);
}

}  // namespace kelpa
