// Removal for good, the Recycle Bin, child processes and file reads through the Win32 and shell calls.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/file_remover.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/own_changes.h"
#include "platform/processes.h"
#include "platform/recycle_bin.h"

namespace kelpa::platform {

// GetLastError's code as the core's failure value, with the system's message.
IoError io_error_from_code(unsigned long code);

// A regular file opened for reading, shared with writers and deleters; anything else (a pipe, a
// device, a folder) is an error.
Expected<std::unique_ptr<ReadableFile>, IoError> open_file_for_reading(const std::wstring& path);

// The shell's move of one entry (shell_recycle.h), SHQueryRecycleBinW and SHEmptyRecycleBinW for all drives.
class Win32RecycleBin final : public RecycleBin {
 public:
  // `path` is where the entry really lies. Refuses what lies in a bin already, checks the drive's
  // bin settings (recycle_bin_room.h), and hands the shell only a path that opens the very entry
  // the exact path names.
  std::optional<IoError> move_to(std::string_view path, uint64_t bytes) override;
  // The same for the entry held open as `entry`, which `path` names: the shell is handed only a path
  // that opens this very entry, however Windows reads the path's names.
  std::optional<IoError> move_held(std::string_view path, HANDLE entry, uint64_t bytes);
  Expected<RecycleBinInfo, IoError> query() override;
  std::optional<IoError> empty() override;
};

// Holds each entry through its parent folder, opened without sharing deletion, and takes the
// folder's real place from its handle (GetFinalPathNameByHandleW) and the entry's long name from
// the folder's listing. Removal opens every entry through its open folder by its own name with
// NtCreateFile, never through a reparse point (a symbolic link or junction is removed as the link
// and never entered), and deletes it through that handle. Moves to the Recycle Bin go through the
// shell by the real path while the folder is held, and the entry too, so what the move took is
// measured through that handle where it arrived.
class Win32FileRemover final : public FileRemover {
 public:
  explicit Win32FileRemover(Win32RecycleBin& bin) : bin_(bin) {}
  Expected<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view path) override;

 private:
  Win32RecycleBin& bin_;
  OwnChanges own_;
};

// CreateProcessW with CREATE_NO_WINDOW, started by the absolute path program_on_path gives; each
// argument quoted on its own so the program's argument parser gets it back unchanged; both pipes
// read by their own thread; the child runs in a job object, which a time-out terminates with
// everything the child started.
class Win32ProcessRunner final : public ProcessRunner {
 public:
  Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                       uint64_t timeout_ms) override;
  Expected<ProcessOutput, IoError> run_with_environment(std::string_view program, const std::vector<std::string>& args,
                                                        uint64_t timeout_ms,
                                                        const ChildEnvironment& environment) override;
  // where.exe from System32 by its full path, so no folder of the search path can stand in for it.
  Expected<std::optional<std::string>, IoError> find_program(std::string_view name, uint64_t timeout_ms) override;
  // The child's job is terminated within 50 ms of `stop` being raised.
  std::unique_ptr<ProcessRunner> stopped_by(const std::atomic<bool>& stop) override;

 private:
  // `environment`: a block for CreateProcessW, or nullptr for this program's own.
  Expected<ProcessOutput, IoError> start(std::string_view program, const std::vector<std::string>& args,
                                         uint64_t timeout_ms, wchar_t* environment);
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace kelpa::platform
