// The desktop program's own services for the shell's commands on Windows: the default handler for
// links (ShellExecuteW) and a restart of the program with its own command line.
#pragma once

#include <functional>
#include <string>

#include "lib/desktop_services.h"
#include "shell/win32/single_instance.h"

namespace kelpa::shell {

class Win32Desktop final : public DesktopServices {
 public:
  // `before_exit` runs once the new start is on its way, just before this process ends.
  Win32Desktop(SingleInstance& instance, std::function<void()> before_exit)
      : instance_(instance), before_exit_(std::move(before_exit)) {}
  bool open_with_default_handler(const std::string& url) override;
  std::string restart() override;

 private:
  SingleInstance& instance_;
  std::function<void()> before_exit_;
};

}  // namespace kelpa::shell
