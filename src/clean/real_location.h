// The second look at a selected path: the real location of what it names, found through its
// opened parent folder (platform::HeldEntry), judged again by every rule. The rules' own folders
// and the Keep List are taken at their real places too, once per run, and names compare the way
// this host's disks compare them (case-sensitively on the POSIX stand-in).
//   home C:\Users\ana, C:\Users\ana\lnk -> D:\elsewhere (no attached drives):
//   refusal("C:\\Users\\ana\\notes.txt")    => nullopt
//   refusal("D:\\elsewhere\\notes.txt")     => the outside-folder text
//   refusal("C:\\USERS\\ANA\\upper.txt")     => the outside-folder text (on a case-sensitive host)
//   refusal("C:\\Windows\\TEMP\\x")            => nullopt (Windows knows one Temp folder)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean/safety.h"
#include "platform/platform.h"
#include "scan/keep_list.h"

namespace kelpa {

class RealLocationRules {
 public:
  RealLocationRules(const platform::Platform& platform, const std::string& home,
                    const std::vector<std::string>& drive_roots, const KeepList& keep_list);

  // nullopt when a real location passes every rule, else the text to record: outside (also for
  // "", a place on no drive), on the Keep List, protected, or in use.
  std::optional<std::string_view> refusal(std::string_view real_path) const;
  // The kept paths that lie inside a real folder, below it.
  std::vector<std::string> kept_inside(std::string_view real_folder) const;
  // Judges by this Keep List from now on, taken at its real places as the first one was.
  void set_keep_list(const KeepList& keep_list);

 private:
  const platform::Platform& platform_;
  AllowedRoots roots_;
  // Every entry where it names (a drive spelled as its administrative share by its letter), and at
  // its real place when it exists
  KeepList keep_;
  bool case_sensitive_;
};

}  // namespace kelpa
