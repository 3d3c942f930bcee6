#include "platform/own_changes.h"

#include <chrono>

#include "platform/file_remover.h"

namespace kelpa::platform {
namespace {

// About 40 MB at most. Once full it starts afresh: an entry it forgot is then kept as changed,
// never removed as unchanged.
constexpr size_t kMostActs = size_t{1} << 19;

}  // namespace

uint64_t OwnChanges::now_ns() {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

void OwnChanges::note(const FileId& id, uint64_t changed_ns, uint64_t from_ns) {
  uint64_t until = now_ns();
  std::lock_guard lock(mutex_);
  // A change time that was Kelpa's own already stands for the one before it.
  uint64_t before = genuine_locked(id, changed_ns);
  if (acts_.size() >= kMostActs) acts_.clear();
  acts_[id] = Act{before, from_ns > kStampLagNs ? from_ns - kStampLagNs : 0, until};
}

uint64_t OwnChanges::genuine(const FileId& id, uint64_t changed_ns) const {
  std::lock_guard lock(mutex_);
  return genuine_locked(id, changed_ns);
}

uint64_t OwnChanges::genuine_locked(const FileId& id, uint64_t changed_ns) const {
  auto act = acts_.find(id);
  if (act == acts_.end() || changed_ns < act->second.from_ns || changed_ns > act->second.until_ns) return changed_ns;
  return act->second.before_ns;
}

}  // namespace kelpa::platform
