// What only the desktop program offers the page: the system's link opener and a restart of the
// program. kelpa-invoke has neither, and there the shell's commands are not found.
#pragma once

#include <string>

namespace kelpa {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Hands an address to the system's default handler; false when that failed.
  virtual bool open_with_default_handler(const std::string& url) = 0;
  // Replaces this process with a new start of the same program with the same arguments; answers
  // only when that failed, with the error text.
  virtual std::string restart() = 0;
};

}  // namespace kelpa
