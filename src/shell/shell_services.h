// The desktop program's own services for the shell's commands (see lib/dispatcher.cpp): the
// system's default handler for links and a restart of the process with its own arguments.
#pragma once

#include <string>
#include <vector>

#include "lib/desktop_services.h"

namespace kelpa::shell {

class GtkDesktop final : public DesktopServices {
 public:
  // `program`: the program's file as it was at start, where an installed update now lies.
  GtkDesktop(std::string program, std::vector<std::string> arguments)
      : program_(std::move(program)), arguments_(std::move(arguments)) {}
  bool open_with_default_handler(const std::string& url) override;
  std::string restart() override;

 private:
  std::string program_;
  std::vector<std::string> arguments_;
};

}  // namespace kelpa::shell
