// What a removal for good changes itself in entries it leaves in place, so a clean that judges by
// change times does not take it for the user's doing. Removing one name of a file with several
// moves the file's change time (POSIX's ctime; NTFS's ChangeTime, the file's one record losing a
// name), and so does giving a folder its mode back. Remembered for the life of the program: a
// second clean of the same scan judges as the first did.
//   "target\debug\app" removed at 10:05, "target\debug\deps\app-1234" (the same file) met after it
//     => its change time is told as it was before 10:05
//   the same file renamed by the user at 10:06 => its change time of 10:06 stands
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/file_system.h"

namespace kelpa::platform {

class OwnChanges {
 public:
  // Now on the wall clock, in nanoseconds since 1970: taken before and after an act.
  static uint64_t now_ns();

  // Kelpa has just acted on the file or folder `id`, from `from_ns` until now; its change time was
  // `changed_ns` before.
  void note(const FileId& id, uint64_t changed_ns, uint64_t from_ns);

  // The change time of `id` as it would be without Kelpa's own acts: `changed_ns` itself unless
  // it was stamped while Kelpa's last act on the entry ran.
  uint64_t genuine(const FileId& id, uint64_t changed_ns) const;

 private:
  struct Act {
    uint64_t before_ns = 0;
    uint64_t from_ns = 0;
    uint64_t until_ns = 0;
  };
  struct IdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(id.index * 31 + id.volume); }
  };
  uint64_t genuine_locked(const FileId& id, uint64_t changed_ns) const;

  mutable std::mutex mutex_;
  std::unordered_map<FileId, Act, IdHash> acts_;
};

}  // namespace kelpa::platform
