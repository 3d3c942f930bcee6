/*
 * Maps between Windows drive paths and host paths through a table of 26 optional host folders, one
 * for each letter A to Z. parse fills the table from a "letter=folder" list. to_host rewrites a
 * Windows path under its drive's folder, and to_windows picks the longest folder that holds a host
 * path. resolved returns a copy with links resolved, so that real host paths still match.
 */
#include "platform/posix/drive_table.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/win_path.h"

namespace kelpa::platform {
namespace {

// A lone "/" is kept, so the root is never emptied: "/mnt/data//" becomes "/mnt/data".
std::string trim_trailing_slashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Either case is accepted: 'd' and 'D' both give 3, and any other character gives -1.
int letter_index(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

}  // namespace

DriveTable DriveTable::parse(std::string_view text) {
  DriveTable table;
  table.folders_['C' - 'A'] = "/";
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    size_t eq = entry.find('=');
    // Exactly one character must come before '='; "CD=/x", "=/x" and an entry with no '=' at all
    // (npos) are all skipped.
    if (eq != 1) continue;
    int index = letter_index(entry[0]);
    std::string_view folder = entry.substr(2);
    // Only absolute host folders are kept, so every mapped folder starts with '/'.
    if (index < 0 || folder.empty() || folder[0] != '/') continue;
    table.folders_[index] = trim_trailing_slashes(std::string(folder));
  }
  return table;
}

std::optional<std::string> DriveTable::folder(char letter) const {
  int index = letter_index(letter);
  if (index < 0) return std::nullopt;
  return folders_[index];
}

std::optional<std::string> DriveTable::to_host(std::string_view path) const {
  auto prefix = win_path::parse_prefix(path);
  std::string host;
  std::string_view rest = path;
  if (prefix) {
    // UNC shares, device paths and other prefix kinds name no host file.
    if (prefix->kind != win_path::PrefixKind::Disk && prefix->kind != win_path::PrefixKind::VerbatimDisk) {
      return std::nullopt;
    }
    auto base = folder(prefix->drive);
    if (!base) return std::nullopt;
    host = *base;
    rest = path.substr(prefix->length);
  } else if (!path.empty() && win_path::is_separator(path[0])) {
    // A rooted path without a drive lies on the current drive, which is always C: here.
    host = *folders_['C' - 'A'];
  }
  // Adds a joining slash for a drive-relative rest: "D:x" with D at "/mnt/data" gives
  // "/mnt/data/x".
  if (!host.empty() && host != "/" && !rest.empty() && !win_path::is_separator(rest[0])) host.push_back('/');
  // With C at "/", "C:\\Users" leaves the rest "\\Users", and clearing the base here gives
  // "/Users" rather than "//Users".
  if (host == "/" && !rest.empty() && win_path::is_separator(rest[0])) host.clear();
  for (char c : rest) host.push_back(c == '\\' ? '/' : c);
  // An empty path with no prefix becomes ".".
  if (host.empty()) host = prefix ? "/" : ".";
  return host;
}

std::optional<std::string> DriveTable::to_windows(std::string_view host_path) const {
  int best = -1;
  size_t best_length = 0;
  for (int i = 0; i < 26; ++i) {
    if (!folders_[i]) continue;
    const std::string& base = *folders_[i];
    // A folder holds a path only at a component boundary: "/mnt/data" holds "/mnt/data/x" but not
    // "/mnt/database", while "/" holds any absolute path.
    bool inside = base == "/" ? !host_path.empty() && host_path[0] == '/'
                              : host_path.substr(0, base.size()) == base &&
                                    (host_path.size() == base.size() || host_path[base.size()] == '/');
    // The strict '>' makes the lower letter win between folders of equal length.
    if (inside && (best < 0 || base.size() > best_length)) {
      best = i;
      best_length = base.size();
    }
  }
  if (best < 0) return std::nullopt;
  std::string out{static_cast<char>('A' + best), ':', '\\'};
  // Nothing is cut for "/", and leading slashes are dropped next: "/mnt/data/photos" with D gives
  // the rest "/photos" and so "D:\\photos".
  std::string_view rest = host_path.substr(*folders_[best] == "/" ? 0 : best_length);
  while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
  for (char c : rest) out.push_back(c == '/' ? '\\' : c);
  return out;
}

DriveTable DriveTable::resolved() const {
  DriveTable table = *this;
  for (auto& folder : table.folders_) {
    char real[PATH_MAX];
    // realpath fails for a folder that does not exist, which then stays as written.
    if (folder && ::realpath(folder->c_str(), real)) folder = real;
  }
  return table;
}

}  // namespace kelpa::platform
