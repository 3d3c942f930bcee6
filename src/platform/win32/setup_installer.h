// The Windows install step of an update: the verified package is kelpa-setup.exe, the per-user
// installer. It is written to a fresh temp folder and run silently over the running program's
// folder, and its exit code awaited. The running kelpa.exe cannot be overwritten, only renamed, so
// it is moved aside first and moved back when the installer fails; a later install removes it.
//   program C:\Users\ana\AppData\Local\Programs\Kelpa\kelpa.exe
//     => kelpa.exe renamed to kelpa.exe.old, then
//        %TEMP%\kelpa-update-XXXX\kelpa-setup.exe /S /update /D=C:\Users\ana\AppData\Local\Programs\Kelpa
#pragma once

#include <string>

#include "platform/io_error.h"
#include "platform/update_services.h"

namespace kelpa::platform {

class SetupInstaller final : public PackageInstaller {
 public:
  // `program`: the installed kelpa.exe, which restart starts again.
  explicit SetupInstaller(std::string program) : program_(std::move(program)) {}
  std::string_view feed_platform() const override { return "windows-x86_64"; }
  std::optional<IoError> install(std::string_view package) override;

 private:
  std::string program_;
};

}  // namespace kelpa::platform
