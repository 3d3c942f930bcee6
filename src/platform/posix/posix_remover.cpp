#include "platform/posix/posix_remover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/win_path.h"
#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

class PosixHeldEntry final : public HeldEntry {
 public:
  PosixHeldEntry(ParentAndName at, std::string host_path, std::string real_path, FreedesktopTrash& trash)
      : at_(std::move(at)), host_path_(std::move(host_path)), real_path_(std::move(real_path)), trash_(trash) {}

  const std::string& real_path() const override { return real_path_; }

  Expected<FileMeta, IoError> metadata() const override {
    struct stat st;
    if (::fstatat(at_.folder.get(), at_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return io_error_from_errno(errno);
    return file_meta_from_stat(st);
  }

  Removal remove(bool as_folder, RemovalWatch* watch) override {
    return remove_host_entry_at(at_.folder.get(), at_.name, as_folder, watch, real_path_);
  }

  std::optional<IoError> move_to_recycle_bin() override {
    return trash_.move_at(at_.folder.get(), at_.name, host_path_);
  }

 private:
  ParentAndName at_;
  std::string host_path_;  // the entry's real host path, for the Recycle Bin's record of it
  std::string real_path_;
  FreedesktopTrash& trash_;
};

}  // namespace

std::optional<std::string> entry_host_path(const DriveTable& drives, std::string_view path) {
  if (!win_path::file_name(path)) return std::nullopt;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return std::nullopt;
  }
  return drives.to_host(path);
}

// A text that names no entry here counts as not found.
Expected<std::unique_ptr<HeldEntry>, IoError> PosixFileRemover::hold(std::string_view path) {
  auto host = entry_host_path(drives_, path);
  if (!host) return io_error_from_errno(ENOENT);
  auto opened = open_parent(*host);
  if (!opened) return opened.error();
  ParentAndName& at = *opened;
  std::string folder = real_host_path(at.folder.get());
  if (folder.empty()) return io_error_from_errno(ENOENT);
  std::string real_host = folder == "/" ? "/" + at.name : folder + "/" + at.name;
  auto windows_folder = drives_.resolved().to_windows(folder);
  std::string real = windows_folder ? win_path::join(*windows_folder, at.name) : "";
  return std::unique_ptr<HeldEntry>(
      std::make_unique<PosixHeldEntry>(std::move(at), std::move(real_host), std::move(real), trash_));
}

}  // namespace kelpa::platform
