// Removal for good, the Recycle Bin and child processes through the Win32 and shell calls.
#pragma once

#include "platform/platform.h"

namespace kelpa::platform {

// GetLastError's code as the core's failure value, with the system's message.
IoError io_error_from_code(unsigned long code);

// Looks at each entry without following it: a symbolic link or junction is removed as the link
// (RemoveDirectoryW or DeleteFileW on the link itself) and never entered.
class Win32FileRemover final : public FileRemover {
 public:
  std::optional<IoError> remove_entry(std::string_view path) override;
  std::optional<IoError> remove_tree(std::string_view path) override;
};

// SHFileOperationW with FOF_ALLOWUNDO, SHQueryRecycleBinW and SHEmptyRecycleBinW for all drives.
class Win32RecycleBin final : public RecycleBin {
 public:
  std::optional<std::string> move_to(std::string_view path) override;
  RecycleBinInfo query() override;
  uint32_t empty() override;
};

// CreateProcessW with CREATE_NO_WINDOW, started by the absolute path find_program gives; each argument
// quoted on its own so the program's argument parser gets it back unchanged; both pipes read by
// their own thread.
class Win32ProcessRunner final : public ProcessRunner {
 public:
  std::optional<ProcessOutput> run(std::string_view program, const std::vector<std::string>& args,
                                   uint64_t timeout_ms) override;
};

}  // namespace kelpa::platform
