#include "scan/shared_walks.h"

#include <algorithm>

namespace kelpa {

bool same_answer_at(const MeasuredFolder& measured, uint32_t depth) {
  if (!measured.usable) return false;
  // A walk that reached the bottom counts the same from any depth at which the bottom still lies
  // within reach; one the depth rule cut only from the depth it started at.
  if (depth == measured.start_depth) return true;
  return !measured.cut && depth + measured.height <= kMaxWalkDepth;
}

std::string SharedWalks::key(std::string_view folder, bool skip_names) {
  std::string out(skip_names ? "s" : "a");
  out += folder;
  // Steps spell some locations with forward slashes ("AppData/Local"): both separators name the
  // same folder, and only its text tells walks apart here.
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

uint64_t SharedWalks::begin_walk(const std::vector<std::string>& roots, bool skip_names) {
  std::unique_lock lock(claims_mutex_);
  uint64_t walk = ++walks_;
  for (const auto& root : roots) claims_.try_emplace(key(root, skip_names), Claim{walk, false, {}});
  any_claims_.store(true);
  return walk;
}

bool SharedWalks::claimed_before(std::string_view folder, bool skip_names, uint64_t walk) const {
  if (!any_claims_.load(std::memory_order_relaxed)) return false;
  std::shared_lock lock(claims_mutex_);
  auto found = claims_.find(key(folder, skip_names));
  return found != claims_.end() && found->second.walk < walk;
}

MeasuredFolder SharedWalks::wait_for(const std::string& folder, bool skip_names) {
  std::unique_lock lock(claims_mutex_);
  auto found = claims_.find(key(folder, skip_names));
  if (found == claims_.end()) return {};
  // Other walks may add claims while this one waits: the element stays where it is, its iterator
  // may not.
  const Claim& claim = found->second;
  ended_.wait(lock, [&] { return claim.done; });
  return claim.answer;
}

void SharedWalks::end_walk(uint64_t walk, const std::vector<std::string>& roots, bool skip_names,
                           const std::vector<MeasuredFolder>& answers) {
  {
    std::unique_lock lock(claims_mutex_);
    for (size_t i = 0; i < roots.size(); ++i) {
      auto found = claims_.find(key(roots[i], skip_names));
      // The first of equal starting folders answers for the claim.
      if (found == claims_.end() || found->second.walk != walk || found->second.done) continue;
      found->second.done = true;
      found->second.answer = i < answers.size() ? answers[i] : MeasuredFolder{};
    }
  }
  ended_.notify_all();
}

}  // namespace kelpa
