// The Linux install step of an update: the verified package is a gzip'd tar archive holding the
// program's file; it is unpacked into a fresh folder beside the running program and the new file
// is renamed over the old one, so the program is replaced whole or not at all. The running process
// keeps its old file open until it restarts.
//   program /opt/kelpa/kelpa, package holding "kelpa"
//     => /opt/kelpa/.kelpa-update-XXXXXX/unpacked/kelpa renamed to /opt/kelpa/kelpa
#pragma once

#include <string>

#include "platform/io_error.h"
#include "platform/processes.h"
#include "platform/update_services.h"

namespace kelpa::platform {

class ArchiveInstaller final : public PackageInstaller {
 public:
  // `program`: the host path of the installed program; `tar` unpacks the archive.
  ArchiveInstaller(std::string program, ProcessRunner& tar) : program_(std::move(program)), tar_(tar) {}
  std::string_view feed_platform() const override { return "linux-x86_64"; }
  std::optional<IoError> install(std::string_view package) override;

 private:
  std::string program_;
  ProcessRunner& tar_;
};

}  // namespace kelpa::platform
