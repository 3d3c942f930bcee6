// Mount points on this host, the stand-in for name-surrogate reparse points: a folder whose mount
// or device differs from its parent's (a bind mount or another file system). And the host's way to
// reach a path of any length: one folder at a time, never a whole path the kernel would refuse.
//   a bind mount of /srv/c/Users/ana/Documents at /srv/c/Users/ana/Temp/inner:
//   unmounted_host_path(drives C=/srv/c, "/srv/c/Users/ana/Temp/inner/x", fd) => "/srv/c/Users/ana/Documents/x"
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/io_error.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/host_removal.h"

namespace kelpa::platform {

// An entry of an open folder, never through a link: its status, and whether it is the root of a
// mount other than its folder's. `folder_device` is the open folder's device.
struct EntryStatus {
  struct stat st;
  bool mount_point = false;
  uint64_t birth_ns = 0;  // when it was made, in ns since 1970; 0 when the file system does not tell
};
// The errno when the entry cannot be looked at.
int stat_entry(int folder_fd, const char* name, dev_t folder_device, EntryStatus& out);
// The same where the open folder's device is read only once a subfolder needs it: a folder of
// files alone, most of a cache's folders, then costs no read of its own.
int stat_entry(int folder_fd, const char* name, std::optional<dev_t>& folder_device, EntryStatus& out);

// The open folder `folder_fd` (or the entry `name` inside it) is itself the root of a mount.
bool is_mount_root(int folder_fd, const char* name);

// Where an open file or folder at `host_path` really lies when a mount inside a drive's folder
// leads there: a bind mount of a folder is followed back to that folder on a mount that shows the
// whole file system; "" when the place cannot be named through any mount (the mount stands for
// a volume with no drive). A mount at or above a drive's folder is that drive's own volume, and a
// whole file system mounted inside a drive is a volume seen through its folder: both as they are.
std::string unmounted_host_path(const DriveTable& drives, const std::string& host_path, int fd);

// The folder that holds a host path of any length opened one stretch at a time (links on the way
// followed), and the rest of the path, short enough for one call relative to it.
struct HostAt {
  Fd folder;  // AT_FDCWD stands in for "no folder needed": then `rest` is the whole path
  std::string rest;
  int at() const { return folder.valid() ? folder.get() : AT_FDCWD; }
};
Expected<HostAt, IoError> host_at(const std::string& host_path);

}  // namespace kelpa::platform
