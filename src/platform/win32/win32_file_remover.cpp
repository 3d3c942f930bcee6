#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/win_path.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

constexpr NTSTATUS kStatusSuccess = 0;

IoError last_error() { return io_error_from_code(GetLastError()); }
IoError nt_error(NTSTATUS status) { return io_error_from_code(RtlNtStatusToDosError(status)); }

bool is_real_folder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Two real locations name one place when they differ at most in letter case, as names compare on
// Windows' disks.
bool same_place(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Where an entry of an open folder lies when it is what its name says: "" when the folder cannot be
// named.
std::string place_in(HANDLE folder, const std::wstring& name) {
  auto real = final_path(folder);
  return real ? win_path::join(*real, exact_name(name)) : "";
}

// Opens the entry `name` of an open folder by its own name, never through a reparse point in its
// place; no one may rename or remove it while it is open. `access` DELETE and the listing right
// for an entry to remove, only its attributes to look at it.
Handle open_in(HANDLE folder, const std::wstring& name, ACCESS_MASK access, NTSTATUS& status) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES where;
  InitializeObjectAttributes(&where, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE opened = INVALID_HANDLE_VALUE;
  ULONG share = (access & DELETE) ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                  : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  status = NtCreateFile(&opened, access | SYNCHRONIZE, &where, &io, nullptr, 0, share, FILE_OPEN,
                        FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr,
                        0);
  return Handle(status == kStatusSuccess ? opened : INVALID_HANDLE_VALUE);
}

// The names in an open folder, "." and ".." left out, read through the handle.
std::optional<IoError> list_names(HANDLE folder, std::vector<std::wstring>& names) {
  std::vector<LONGLONG> buffer(8192);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (
      GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
    kind = FileIdBothDirectoryInfo;
    auto* bytes = reinterpret_cast<const char*>(buffer.data());
    for (size_t offset = 0;;) {
      auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(std::move(name));
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
  DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? std::nullopt : std::optional<IoError>(io_error_from_code(error));
}

bool ends_in_dot_or_space(const std::wstring& name) {
  return !name.empty() && (name.back() == L'.' || name.back() == L' ');
}

// "C:\a.\trail. " => "C:\a\trail": every name without its trailing dots and spaces.
std::string without_trailing_dots(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    out += name;
    if (end == std::string::npos) return out;
    out += '\\';
    start = end + 1;
  }
}

// Another name in the open folder that reads as `name` without their trailing dots and spaces and
// opens the very file `entry` holds; with `any`, one that reads so at all.
bool has_twin(HANDLE folder, const std::wstring& name, HANDLE entry, bool any) {
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(entry, &held)) return true;
  std::vector<std::wstring> names;
  if (list_names(folder, names)) return true;
  const std::string bare = without_trailing_dots(exact_name(name));
  for (const auto& other : names) {
    if (other == name || !same_place(without_trailing_dots(exact_name(other)), bare)) continue;
    if (any) return true;
    NTSTATUS status;
    Handle opened = open_in(folder, other, FILE_READ_ATTRIBUTES, status);
    if (!opened.valid() || same_file(opened.get(), entry)) return true;
  }
  return false;
}

// Whether the entry `name` of an open folder, opened as `entry`, lies where that name says. One
// that really lies elsewhere is a link, whatever its attributes say: Wine shows a host's symbolic
// link so, as the file or folder it leads to, and deleting through such a handle deletes what it
// leads to. It is left alone. Wine also tells the place of an entry named "trail." or "trail " as
// "trail", even opened by its exact name. Such a file lies where its name says when it is told as
// that name without its trailing dots and spaces and no other name in the folder that reads the
// same without them opens it (a host's link beside it, shown as what it leads to, does). Such a
// folder, whose entries are then all told as lying in "trail", only when no other name in the
// folder reads so at all, and its long-path form, which keeps every name as it is, opens it.
bool lies_in_place(HANDLE folder, const std::wstring& name, HANDLE entry, DWORD attributes) {
  const std::string where = place_in(folder, name);
  auto real = final_path(entry);
  if (!real || where.empty()) return false;
  if (same_place(*real, where)) return true;
  if (!ends_in_dot_or_space(name) || !same_place(*real, without_trailing_dots(where))) return false;
  const bool is_folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (has_twin(folder, name, entry, is_folder)) return false;
  return !is_folder || opens_entry(long_path(where), entry);
}

// An entry opened to be removed, and what it is now.
struct Opened {
  Handle entry;
  DWORD attributes = 0;
  bool elsewhere = false;  // a link without a reparse point: never deleted through
};

uint64_t ns_of(const LARGE_INTEGER& t) {
  FILETIME time{static_cast<DWORD>(t.LowPart), static_cast<DWORD>(t.HighPart)};
  return unix_ns(time);
}

// The open entry's volume and number, which every name of one file shares.
std::optional<FileId> id_of(HANDLE entry) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, join_halves(info.nFileIndexHigh, info.nFileIndexLow)};
}

// Whether `keep` holds the open entry, judged by the times it would have without Kelpa's own acts
// on it (looked up only when its times as they are would keep it); one whose times cannot be read
// is held.
bool changed_since(HANDLE entry, DWORD attributes, const KeepChanged& keep, const OwnChanges* own) {
  if (!keep.any()) return false;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &times, sizeof times)) return true;
  EntryTimes told{is_real_folder(attributes), ns_of(times.LastWriteTime), ns_of(times.ChangeTime),
                  ns_of(times.CreationTime)};
  if (!keep.holds(told) || !own) return keep.holds(told);
  auto id = id_of(entry);
  if (!id) return true;
  told.changed_ns = own->genuine(*id, told.changed_ns);
  return keep.holds(told);
}

Expected<Opened, IoError> open_to_remove(HANDLE folder, const std::wstring& name) {
  NTSTATUS status;
  Handle entry = open_in(folder, name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, status);
  if (!entry.valid()) return nt_error(status);
  auto meta = meta_from_handle(entry.get());
  if (!meta) return meta.error();
  bool elsewhere = !(meta->attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   !lies_in_place(folder, name, entry.get(), meta->attributes);
  return Opened{std::move(entry), meta->attributes, elsewhere};
}

// Inside a folder being removed, an entry someone else removed meanwhile is simply gone.
bool vanished(const IoError& error) { return error.kind == IoErrorKind::NotFound; }

// What the size rule counts for one file or link: its compressed size when the system knows it,
// else its allocation, never more than its length.
uint64_t bytes_on_disk(HANDLE file) {
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) return 0;
  uint64_t length = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  uint64_t allocated = static_cast<uint64_t>(standard.AllocationSize.QuadPart);
  FILE_COMPRESSION_INFO compression;
  if (GetFileInformationByHandleEx(file, FileCompressionInfo, &compression, sizeof compression)) {
    allocated = static_cast<uint64_t>(compression.CompressedFileSize.QuadPart);
  }
  return std::min(allocated, length);
}

// Removes what the handle names once it is closed.
std::optional<IoError> mark_deleted(HANDLE entry) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)) return last_error();
  return std::nullopt;
}

// Sets an entry's attributes and no times (zero leaves them as they are); only those a caller may
// set are handed on, and none at all is told as NORMAL.
bool set_attributes(HANDLE entry, DWORD attributes) {
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & kSettable) ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// Removes the entry `name` of an open folder, held open as `entry`, once that is closed. The
// read-only attribute refuses it, yet guards no tool's cache (Go marks every file of its module
// cache so, git its pack files): removal for good clears it on this one entry, opened again by its
// own name through the same folder, never through a reparse point, and checked to be the very
// entry held, so no link's target is ever changed; it costs nothing unless the entry was refused.
// An entry that still will not go gets its attributes back.
std::optional<IoError> delete_entry(HANDLE folder, const std::wstring& name, HANDLE entry) {
  auto failure = mark_deleted(entry);
  if (!failure || failure->code != ERROR_ACCESS_DENIED) return failure;
  NTSTATUS status;
  Handle writable = open_in(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, status);
  FILE_BASIC_INFO basic;
  if (!writable.valid() || !same_file(writable.get(), entry) ||
      !GetFileInformationByHandleEx(writable.get(), FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ||
      !set_attributes(writable.get(), basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
    return failure;
  }
  failure = mark_deleted(entry);
  if (failure) set_attributes(writable.get(), basic.FileAttributes);
  return failure;
}

// One entry of an open folder that is not a real folder: counted, then removed. A file's bytes go
// only with its last link. NTFS keeps a file's times in the one record all its names share, and
// the name goes from it as the handle closes: the change time the other names then show is told
// to `own` as Kelpa's act.
std::optional<IoError> remove_one(HANDLE folder, const std::wstring& name, Handle entry, Removal& out,
                                  OwnChanges* own) {
  auto meta = meta_from_handle(entry.get());
  bool linked = meta && meta->links > 1;
  uint64_t bytes = linked ? 0 : bytes_on_disk(entry.get());
  std::optional<FileId> id = linked && own ? id_of(entry.get()) : std::nullopt;
  FILE_BASIC_INFO times;
  if (id && !GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &times, sizeof times)) id.reset();
  uint64_t from = OwnChanges::now_ns();
  if (auto failure = delete_entry(folder, name, entry.get())) return failure;
  // Closed here, so the name is gone before the time is told.
  { Handle closing = std::move(entry); }
  if (id) own->note(*id, ns_of(times.ChangeTime), from);
  out.bytes += bytes;
  return std::nullopt;
}

struct Level {
  Handle folder;
  std::wstring name;                  // in the folder above
  std::vector<std::wstring> folders;  // real folders inside, still to remove
  bool holds_changed = false;         // something inside stays: so does this folder
  std::wstring link_left;             // an entry inside that leads elsewhere, left in place
};

// Tells the watch, when there is one and it asks, where the walk is: the entry `name` just removed
// from the folder that `levels` lead to below the removed entry `top`.
class Follower {
 public:
  Follower(RemovalWatch* watch, std::string_view top, const KeepChanged& keep, OwnChanges* own)
      : watch_(watch), top_(top), keep_(keep), own_(own) {}
  void removed(const std::vector<Level>& levels, const std::wstring& name, uint64_t bytes) const {
    if (watch_ && watch_->due(bytes)) watch_->removed(bytes, path_of(levels, name));
  }
  // A link inside that stays, or keeps its folder from going, is named in the failure: the answer
  // of the removal would otherwise name only the folder it was asked to remove.
  IoError naming_link(IoError failure, const std::vector<Level>& levels, const std::wstring& name) const {
    failure.description = "the link " + path_of(levels, name) + " stayed: " + failure.description;
    return failure;
  }
  bool stopped() const { return watch_ && watch_->stopped(); }
  bool changed(HANDLE entry, DWORD attributes) const { return changed_since(entry, attributes, keep_, own_); }
  OwnChanges* own() const { return own_; }
  // Files with several names that stay, each counted at the first of them.
  std::set<std::pair<uint64_t, uint64_t>>& held_once() const { return held_once_; }

 private:
  // The Windows path of the entry `name` of the folder that `levels` lead to.
  std::string path_of(const std::vector<Level>& levels, const std::wstring& name) const {
    std::string path(top_);
    for (size_t i = 1; i < levels.size(); ++i) path = win_path::join(path, exact_name(levels[i].name));
    return win_path::join(path, exact_name(name));
  }

  RemovalWatch* watch_;
  std::string_view top_;
  KeepChanged keep_;
  OwnChanges* own_;
  mutable std::set<std::pair<uint64_t, uint64_t>> held_once_;
};

uint64_t bytes_held(Handle top, std::set<std::pair<uint64_t, uint64_t>>* held_once = nullptr);

// An entry that stays because it changed, with every byte it holds on disk, each file once, its
// other names wherever they lie.
void leave_changed(Handle entry, Removal& out, const Follower& follower) {
  out.changed = true;
  out.changed_bytes += bytes_held(std::move(entry), &follower.held_once());
}

// Removes the entries of the deepest level that are not real folders, and lists the real ones.
std::optional<IoError> clear_entries(std::vector<Level>& levels, Removal& out, const Follower& follower) {
  Level& level = levels.back();
  std::vector<std::wstring> names;
  if (auto failure = list_names(level.folder.get(), names)) return failure;
  for (auto& name : names) {
    if (follower.stopped()) {
      out.stopped = true;
      return std::nullopt;
    }
    auto opened = open_to_remove(level.folder.get(), name);
    if (!opened) {
      if (vanished(opened.error())) continue;
      return opened.error();
    }
    auto& [entry, attributes, elsewhere] = *opened;
    if (elsewhere) {
      level.link_left = name;
      continue;
    }
    if (follower.changed(entry.get(), attributes)) {
      leave_changed(std::move(entry), out, follower);
      level.holds_changed = true;
    } else if (is_real_folder(attributes)) {
      level.folders.push_back(std::move(name));
    } else if (auto failure = remove_one(level.folder.get(), name, std::move(entry), out, follower.own())) {
      return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? follower.naming_link(*failure, levels, name) : *failure;
    } else {
      follower.removed(levels, name, out.bytes);
    }
  }
  return std::nullopt;
}

// A real folder, the entry `top_name` of the open folder `parent`, and everything inside it, deepest
// first. Every folder of the way down stays open, so none of them can be renamed or swapped for a
// link while the walk is below it; each entry is opened through its open folder by its own name
// and looked at again before it goes.
Removal remove_tree(HANDLE parent, const std::wstring& top_name, Handle top, const Follower& follower) {
  Removal out;
  std::vector<Level> levels;
  levels.push_back(Level{std::move(top), top_name, {}});
  if ((out.failure = clear_entries(levels, out, follower)) || out.stopped) return out;
  while (!levels.empty()) {
    if (follower.stopped()) {
      out.stopped = true;
      return out;
    }
    Level& level = levels.back();
    if (level.folders.empty()) {
      bool holds_changed = level.holds_changed;
      if (!holds_changed) {
        HANDLE above = levels.size() > 1 ? levels[levels.size() - 2].folder.get() : parent;
        if (auto failure = delete_entry(above, level.name, level.folder.get())) {
          out.failure = level.link_left.empty() ? *failure : follower.naming_link(*failure, levels, level.link_left);
          return out;
        }
      }
      levels.pop_back();
      if (holds_changed && !levels.empty()) levels.back().holds_changed = true;
      continue;
    }
    std::wstring name = std::move(level.folders.back());
    level.folders.pop_back();
    auto opened = open_to_remove(level.folder.get(), name);
    if (!opened) {
      if (vanished(opened.error())) continue;
      out.failure = opened.error();
      return out;
    }
    auto& [entry, attributes, elsewhere] = *opened;
    if (elsewhere) {
      level.link_left = name;
      continue;
    }
    if (follower.changed(entry.get(), attributes)) {
      leave_changed(std::move(entry), out, follower);
      level.holds_changed = true;
      continue;
    }
    if (!is_real_folder(attributes)) {
      if (auto failure = remove_one(level.folder.get(), name, std::move(entry), out, follower.own())) {
        out.failure = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? follower.naming_link(*failure, levels, name)
                                                                  : *failure;
        return out;
      }
      continue;
    }
    levels.push_back(Level{std::move(entry), std::move(name), {}});
    if ((out.failure = clear_entries(levels, out, follower)) || out.stopped) return out;
  }
  return out;
}

// What a held entry holds on disk, read through its handle wherever it lies now, in the measure
// the removal books: a real folder with everything inside it, a link inside counted as itself and
// never entered, a file's bytes only with its last link. With `held_once`, what stays in place
// holds instead: a file with several names once, the first time it is met, wherever its other
// names lie. Open handles follow the way down only.
uint64_t bytes_held(Handle top, std::set<std::pair<uint64_t, uint64_t>>* held_once) {
  uint64_t bytes = 0;
  std::vector<Level> levels;
  // Read with the calls that need no name: Wine cannot tell one for an entry of a moved folder.
  auto take = [&](Handle entry, std::wstring name) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag)) return;
    if (is_real_folder(tag.FileAttributes)) {
      levels.push_back(Level{std::move(entry), std::move(name), {}});
      std::vector<std::wstring> names;
      // A folder that cannot be listed counts as far as it was read.
      list_names(levels.back().folder.get(), names);
      levels.back().folders = std::move(names);
    } else if (GetFileInformationByHandleEx(entry.get(), FileStandardInfo, &standard, sizeof standard)) {
      std::optional<FileId> id = standard.NumberOfLinks > 1 && held_once ? id_of(entry.get()) : std::nullopt;
      if (standard.NumberOfLinks <= 1 || (id && held_once->emplace(id->volume, id->index).second)) {
        bytes += bytes_on_disk(entry.get());
      }
    }
  };
  take(std::move(top), {});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.folders.empty()) {
      levels.pop_back();
      continue;
    }
    std::wstring name = std::move(level.folders.back());
    level.folders.pop_back();
    NTSTATUS status;
    Handle entry = open_in(level.folder.get(), name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, status);
    if (!entry.valid()) continue;
    // Where an entry of a moved folder lies is not always told (Wine keeps the names they had
    // before the move): only one known to lie elsewhere is passed over.
    auto real = final_path(entry.get());
    if (real && !same_place(*real, place_in(level.folder.get(), name))) continue;
    take(std::move(entry), std::move(name));
  }
  return bytes;
}

// The entry's long name as the folder lists it: a short (8.3) name or another letter case gives
// the name the entry really has; a name not found stays as it is.
std::wstring long_name(const std::string& real_folder, const std::wstring& name) {
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileExW(long_path(win_path::join(real_folder, exact_name(name))).c_str(), FindExInfoBasic,
                                  &data, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) return name;
  FindClose(found);
  return data.cFileName;
}

class Win32HeldEntry final : public HeldEntry {
 public:
  Win32HeldEntry(Handle folder, std::wstring name, std::string real_path, Win32RecycleBin& bin, OwnChanges& own)
      : folder_(std::move(folder)), name_(std::move(name)), real_path_(std::move(real_path)), bin_(bin), own_(own) {}

  const std::string& real_path() const override { return real_path_; }

  Expected<FileMeta, IoError> metadata() const override {
    NTSTATUS status;
    Handle entry = open_in(folder_.get(), name_, FILE_READ_ATTRIBUTES, status);
    if (!entry.valid()) return nt_error(status);
    auto meta = meta_from_handle(entry.get());
    // The entry itself must lie where it was judged: one that lies elsewhere leads to another
    // place, as a mount point does, and is judged and left alone as one.
    if (meta && !(meta->attributes & kAttrReparsePoint) &&
        !lies_in_place(folder_.get(), name_, entry.get(), meta->attributes)) {
      meta->attributes |= kAttrReparsePoint;
      meta->reparse_tag = kReparseTagMountPoint;
    }
    return meta;
  }

  Removal remove(bool as_folder, RemovalWatch* watch, const KeepChanged& keep) override {
    Removal out;
    auto opened = open_to_remove(folder_.get(), name_);
    if (!opened) {
      out.failure = opened.error();
      return out;
    }
    auto& [entry, attributes, elsewhere] = *opened;
    if (elsewhere) {
      out.failure = io_error_from_code(ERROR_REPARSE_TAG_MISMATCH);
      return out;
    }
    Follower follower(watch, real_path_, keep, &own_);
    if (follower.changed(entry.get(), attributes)) {
      leave_changed(std::move(entry), out, follower);
      return out;
    }
    if (!is_real_folder(attributes)) {
      out.failure = remove_one(folder_.get(), name_, std::move(entry), out, &own_);
      return out;
    }
    // A folder that took a file's place is not removed as one entry.
    if (!as_folder) {
      out.failure = io_error_from_code(ERROR_DIRECTORY);
      return out;
    }
    return remove_tree(folder_.get(), name_, std::move(entry), follower);
  }

  // The shell moves by path: the held folder cannot be renamed or swapped meanwhile. The entry is
  // held across the move, shared for it: the shell is handed only a path that opens it, and what
  // arrived is measured through it, not what was there before.
  std::optional<IoError> move_to_recycle_bin(uint64_t bytes) override {
    if (real_path_.empty()) return io_error_from_code(ERROR_PATH_NOT_FOUND);
    moved_size_.reset();
    NTSTATUS status;
    Handle listed = open_in(folder_.get(), name_, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, status);
    // One that may not be listed or read is still told by its attributes; its size then stays unknown.
    const bool measurable = listed.valid();
    Handle entry = measurable ? std::move(listed) : open_in(folder_.get(), name_, FILE_READ_ATTRIBUTES, status);
    if (!entry.valid()) return nt_error(status);
    if (auto failure = bin_.move_held(real_path_, entry.get(), bytes)) return failure;
    if (measurable) moved_size_ = bytes_held(std::move(entry));
    return std::nullopt;
  }

  std::optional<uint64_t> moved_size() const override { return moved_size_; }

 private:
  Handle folder_;
  std::wstring name_;
  std::string real_path_;
  Win32RecycleBin& bin_;
  OwnChanges& own_;
  std::optional<uint64_t> moved_size_;
};

// A drive root, a share alone or a text that climbs with ".." is never one entry to remove.
bool names_one_entry(std::string_view path) {
  if (!win_path::file_name(path)) return false;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return false;
  }
  return true;
}

}  // namespace

IoError io_error_from_code(unsigned long code) {
  IoError error;
  error.code = static_cast<uint32_t>(code);
  error.kind = (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? IoErrorKind::NotFound
               : code == ERROR_ACCESS_DENIED                                  ? IoErrorKind::PermissionDenied
                                                                              : IoErrorKind::Other;
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  error.description = narrow(message) + " (os error " + std::to_string(code) + ")";
  return error;
}

// The folder is opened without sharing deletion, so while the entry is held no one can rename or
// remove that folder, and every act goes through it by the entry's own name.
Expected<std::unique_ptr<HeldEntry>, IoError> Win32FileRemover::hold(std::string_view path) {
  if (!names_one_entry(path)) return io_error_from_code(ERROR_FILE_NOT_FOUND);
  std::string name(*win_path::file_name(path));
  // Wildcards would make a listing match other names; no file name holds one.
  if (name.find_first_of("*?<>\"|") != std::string::npos) return io_error_from_code(ERROR_INVALID_NAME);
  Handle folder(
      CreateFileW(long_path(*win_path::parent(path)).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return last_error();
  auto meta = meta_from_handle(folder.get());
  if (!meta || !(meta->attributes & FILE_ATTRIBUTE_DIRECTORY)) return io_error_from_code(ERROR_PATH_NOT_FOUND);
  // A folder the system names with no drive or share lies nowhere the rules allow: "". One whose
  // real place it cannot tell at all is not called outside: the record says what went wrong.
  auto real_folder = final_path(folder.get());
  if (!real_folder && real_folder.error().code != ERROR_PATH_NOT_FOUND) {
    return io_failure("Windows could not tell where this folder really lies: " + real_folder.error().description);
  }
  std::wstring entry_name = widen(name);
  std::string real;
  if (real_folder) {
    entry_name = long_name(*real_folder, entry_name);
    real = win_path::join(*real_folder, exact_name(entry_name));
  }
  return std::unique_ptr<HeldEntry>(
      std::make_unique<Win32HeldEntry>(std::move(folder), std::move(entry_name), std::move(real), bin_, own_));
}

}  // namespace kelpa::platform
