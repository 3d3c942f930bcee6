/*
 * Holds one entry named by a Windows path, so that later calls act on what was opened. hold maps
 * the path to a host path through the drive table and opens the entry's parent folder. It then
 * records the host path and the Windows path where that parent really lies. PosixHeldEntry does
 * metadata, removal, surveys and trash moves relative to the held parent descriptor and the
 * entry's name. A move to the trash also records how much space arrived there.
 */
#include "platform/posix/posix_remover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/win_path.h"
#include "platform/posix/host_mounts.h"
#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

class PosixHeldEntry final : public HeldEntry {
 public:
  PosixHeldEntry(ParentAndName at, std::string host_path, std::string real_path, FreedesktopTrash& trash,
                 OwnChanges& own)
      : at_(std::move(at)),
        host_path_(std::move(host_path)),
        real_path_(std::move(real_path)),
        trash_(trash),
        own_(own) {}

  const std::string& real_path() const override { return real_path_; }

  Expected<FileMeta, IoError> metadata() const override {
    struct stat folder;
    if (::fstat(at_.folder.get(), &folder) != 0) return io_error_from_errno(errno);
    EntryStatus entry;
    if (int err = stat_entry(at_.folder.get(), at_.name.c_str(), folder.st_dev, entry)) return io_error_from_errno(err);
    return file_meta_from_stat(entry.st, entry.mount_point);
  }

  Removal remove(bool as_folder, RemovalWatch* watch, const KeepChanged& keep) override {
    // Works on the held parent and name, passing along the entry's Windows path and own_.
    return remove_host_entry_at(at_.folder.get(), at_.name, as_folder, watch, real_path_, keep, &own_);
  }

  std::optional<IoError> move_to_recycle_bin(uint64_t) override {
    // Held across the move, so what arrived is measured and not what was there before.
    Fd folder(::openat(at_.folder.get(), at_.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The O_PATH open is tried only when the entry does not open as a folder. It does not follow a
    // final link, so at most one of the two descriptors is valid.
    Fd other(folder.valid() ? -1 : ::openat(at_.folder.get(), at_.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (auto failure = trash_.move_at(at_.folder.get(), at_.name, host_path_)) return failure;
    struct stat st;
    // A folder that is a mount root is not surveyed, so moved_size_ stays unset.
    if (folder.valid() && !is_mount_root(folder.get(), "")) {
      moved_size_ = survey_host_tree(std::move(folder), "", nullptr).bytes;
    } else if (other.valid() && ::fstat(other.get(), &st) == 0) {
      // A file with more than one hard link counts as 0, since its other names still hold its
      // blocks.
      moved_size_ = st.st_nlink > 1 ? 0 : allocated_size(st);
    }
    // A failed open or fstat leaves moved_size_ unset, but the move itself still counts as done.
    return std::nullopt;
  }

  std::optional<uint64_t> moved_size() const override { return moved_size_; }

  Expected<TreeSurvey, IoError> survey(const std::function<bool(std::string_view)>& flag) const override {
    Fd folder(::openat(at_.folder.get(), at_.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return io_error_from_errno(errno);
    // Unlike the trash move, a mount-root folder is refused with EBUSY. Anything that is not a
    // folder fails with the open's errno.
    if (is_mount_root(folder.get(), "")) return io_error_from_errno(EBUSY);
    return survey_host_tree(std::move(folder), real_path_, flag);
  }

 private:
  ParentAndName at_;
  std::string host_path_;  // the entry's real host path, for the Recycle Bin's record of it
  // The Windows path of where the entry really lies; empty when no drive holds its parent.
  std::string real_path_;
  FreedesktopTrash& trash_;
  OwnChanges& own_;
  // Unset until a trash move measures what arrived.
  std::optional<uint64_t> moved_size_;
};

}  // namespace

std::optional<std::string> entry_host_path(const DriveTable& drives, std::string_view path) {
  // A path with no final name, such as a drive root, names no entry.
  if (!win_path::file_name(path)) return std::nullopt;
  for (const auto& component : win_path::components(path)) {
    // Any ".." component is refused, so the host path stays where the drive table maps the text.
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
  // The entry counts as not found when the held folder yields no real path.
  if (folder.empty()) return io_error_from_errno(ENOENT);
  // A folder reached through a mount inside a drive lies where that mount leads.
  folder = unmounted_host_path(drives_.resolved(), folder, at.folder.get());
  std::string real_host = folder == "/" ? "/" + at.name : folder + "/" + at.name;
  // real stays empty when no drive holds the real folder, and hold still succeeds.
  auto windows_folder = folder.empty() ? std::nullopt : drives_.resolved().to_windows(folder);
  std::string real = windows_folder ? win_path::join(*windows_folder, at.name) : "";
  return std::unique_ptr<HeldEntry>(
      std::make_unique<PosixHeldEntry>(std::move(at), std::move(real_host), std::move(real), trash_, own_));
}

}  // namespace kelpa::platform
