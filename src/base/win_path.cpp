/*
 * Parses Windows path texts into a prefix, a root and named components, and builds every other
 * query on that split. parse_prefix tells verbatim, device, UNC and drive prefixes apart.
 * components returns Component values whose texts point into the caller's string, so they live
 * only as long as it. Comparison, parent, file name, canonical spelling and the name checks each
 * split the path afresh; admin_share and local_drive_spelling read the prefix and the text after
 * it.
 */
#include "base/win_path.h"

#include <algorithm>
#include <cctype>

namespace kelpa::win_path {
namespace {

bool is_drive_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
std::string lower(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Splits off the next component; verbatim paths separate on '\' only.
std::pair<std::string_view, std::string_view> next_component(std::string_view s, bool verbatim) {
  size_t i = 0;
  while (i < s.size() && !(verbatim ? s[i] == '\\' : is_separator(s[i]))) ++i;
  if (i == s.size()) return {s, std::string_view{}};
  return {s.substr(0, i), s.substr(i + 1)};
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Folds compare's result to -1, 0 or 1; comparison is byte by byte, so names differing only in
// letter case, "A" and "a", differ.
int compare_text(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Different kinds order by enumerator position, so "\\?\C:\x" and "C:\x" never compare equal.
// Drives compare by the upper-cased letter, so "c:" equals "C:"; other prefixes compare their
// parts byte by byte.
int compare_prefix(const Component& a, const Component& b) {
  if (a.prefix_kind != b.prefix_kind) return a.prefix_kind < b.prefix_kind ? -1 : 1;
  switch (a.prefix_kind) {
    case PrefixKind::Disk:
    case PrefixKind::VerbatimDisk: return a.drive == b.drive ? 0 : (a.drive < b.drive ? -1 : 1);
    default:
      if (int c = compare_text(a.part1, b.part1)) return c;
      return compare_text(a.part2, b.part2);
  }
}

int compare_component(const Component& a, const Component& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == ComponentKind::Prefix) return compare_prefix(a, b);
  if (a.kind == ComponentKind::Normal) return compare_text(a.text, b.text);
  return 0;
}

}  // namespace

// Tries verbatim, device, UNC, then drive. The first two also begin with two separators and would
// otherwise read as UNC with server "?" or ".". The length reaches the end of the last part, so a
// separator after the prefix stays outside it.
std::optional<Prefix> parse_prefix(std::string_view path) {
  if (starts_with(path, "\\\\?\\")) {
    std::string_view rest = path.substr(4);
    if (starts_with(rest, "UNC\\")) {
      // Verbatim forms split on '\' only, and unlike plain UNC a missing share is allowed:
      // "\\?\UNC\srv" ends its prefix after the server.
      auto [server, after_server] = next_component(rest.substr(4), true);
      auto [share, unused] = next_component(after_server, true);
      (void)unused;
      std::string_view last = share.empty() ? server : share;
      size_t len = static_cast<size_t>(last.data() + last.size() - path.data());
      return Prefix{PrefixKind::VerbatimUnc, len, server, share};
    }
    auto [name, after] = next_component(rest, true);
    size_t len = name.data() + name.size() - path.data();
    if (name.size() == 2 && is_drive_letter(name[0]) && name[1] == ':') {
      return Prefix{PrefixKind::VerbatimDisk, len, name, {}, upper(name[0])};
    }
    return Prefix{PrefixKind::Verbatim, len, name, {}};
  }
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '.' && is_separator(path[3])) {
    auto [name, after] = next_component(path.substr(4), false);
    return Prefix{PrefixKind::DeviceNs, static_cast<size_t>(name.data() + name.size() - path.data()), name, {}};
  }
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    auto [server, after_server] = next_component(path.substr(2), false);
    auto [share, after_share] = next_component(after_server, false);
    // Plain UNC needs both parts; for "\\srv" there is no prefix, and components reads the leading
    // separator as a root.
    if (server.empty() || share.empty()) return std::nullopt;
    return Prefix{PrefixKind::Unc, static_cast<size_t>(share.data() + share.size() - path.data()), server, share};
  }
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    return Prefix{PrefixKind::Disk, 2, path.substr(0, 2), {}, upper(path[0])};
  }
  return std::nullopt;
}

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::optional<Prefix> prefix = parse_prefix(path);
  bool verbatim = prefix && (prefix->kind == PrefixKind::Verbatim || prefix->kind == PrefixKind::VerbatimUnc ||
                             prefix->kind == PrefixKind::VerbatimDisk);
  auto sep = [&](char c) { return verbatim ? c == '\\' : is_separator(c); };
  std::string_view rest = path;
  if (prefix) {
    Component c{ComponentKind::Prefix, path.substr(0, prefix->length)};
    c.prefix_kind = prefix->kind;
    c.part1 = prefix->part1;
    c.part2 = prefix->part2;
    c.drive = prefix->drive;
    out.push_back(c);
    rest = path.substr(prefix->length);
  }
  // Every prefix but Disk roots the path even with nothing after it, so "\\srv\share" gets a
  // RootDir with empty text; "C:" gets none, being relative to the drive's current folder.
  bool physical_root = !rest.empty() && sep(rest[0]);
  bool implicit_root = prefix && prefix->kind != PrefixKind::Disk;
  if (physical_root || implicit_root) {
    out.push_back({ComponentKind::RootDir, physical_root ? rest.substr(0, 1) : std::string_view{}});
  }
  if (physical_root) rest.remove_prefix(1);
  bool first = true;
  while (!rest.empty()) {
    size_t i = 0;
    while (i < rest.size() && !sep(rest[i])) ++i;
    std::string_view name = rest.substr(0, i);
    rest.remove_prefix(i < rest.size() ? i + 1 : i);
    if (name.empty()) {
      first = false;
      continue;
    }
    if (name == ".") {
      // "." opens a relative path as a component of its own; elsewhere it means nothing,
      // except in verbatim paths where every name is literal.
      bool opens_relative = first && !physical_root && !implicit_root;
      if (verbatim || opens_relative) out.push_back({ComponentKind::CurDir, name});
    } else if (name == "..") {
      // ".." is kept as written, never resolved against the name before it, so "a/../b" gives
      // three components.
      out.push_back({ComponentKind::ParentDir, name});
    } else {
      out.push_back({ComponentKind::Normal, name});
    }
    first = false;
  }
  return out;
}

std::string join(std::string_view base, std::string_view relative) {
  std::string out(base);
  // "C:" joined with "x" must stay "C:x", relative to drive C's current folder; a '\' between
  // would turn it into "C:\x", the drive's root.
  bool bare_drive = base.size() == 2 && is_drive_letter(base[0]) && base[1] == ':';
  if (!base.empty() && !is_separator(base.back()) && !bare_drive) out.push_back('\\');
  // A relative text from a table ("Google/Chrome/User Data") names the same folders either way;
  // written with '\\' it reads as the one Windows path it is wherever it is shown or copied.
  for (char c : relative) out.push_back(c == '/' ? '\\' : c);
  return out;
}

// Empty and "." names never end the list, so "C:\a\b\" yields "b" and "a\." yields "a"; a trailing
// ".." yields nullopt.
std::optional<std::string_view> file_name(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind != ComponentKind::Normal) return std::nullopt;
  return comps.back().text;
}

// The result is a view of path cut after the previous component, keeping its spelling: "C:/a/b/"
// gives "C:/a", and "C:\a" gives "C:\" because a written root keeps its separator.
std::optional<std::string_view> parent(std::string_view path) {
  auto comps = components(path);
  if (comps.empty()) return std::nullopt;
  const Component& last = comps.back();
  if (last.kind == ComponentKind::Prefix || last.kind == ComponentKind::RootDir) return std::nullopt;
  if (comps.size() == 1) return path.substr(0, 0);
  // The parent ends where the previous component ends: after a root keep the root separator.
  const Component& prev = comps[comps.size() - 2];
  size_t end;
  if (prev.kind == ComponentKind::RootDir) {
    end = prev.text.empty() ? static_cast<size_t>(comps.front().text.size())
                            : static_cast<size_t>(prev.text.data() - path.data() + 1);
  } else {
    end = static_cast<size_t>(prev.text.data() + prev.text.size() - path.data());
  }
  return path.substr(0, end);
}

bool has_root(std::string_view path) {
  for (const auto& c : components(path)) {
    if (c.kind == ComponentKind::RootDir) return true;
    if (c.kind != ComponentKind::Prefix) break;
  }
  return false;
}

bool is_absolute(std::string_view path) {
  auto prefix = parse_prefix(path);
  if (!prefix) return false;
  // A Disk prefix needs a separator after it: "C:\x" is absolute, "C:x" is not, and "\x" is not
  // because it has no prefix.
  return prefix->kind != PrefixKind::Disk || has_root(path);
}

// Separators, doubled separators and "." names do not affect the order; ".." and letter case do.
// When one path runs out first it sorts first: "C:\a" before "C:\a\b".
int compare_paths(std::string_view a, std::string_view b) {
  auto ca = components(a);
  auto cb = components(b);
  size_t n = std::min(ca.size(), cb.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = compare_component(ca[i], cb[i])) return c;
  }
  if (ca.size() == cb.size()) return 0;
  return ca.size() < cb.size() ? -1 : 1;
}

bool starts_with_components(std::string_view path, std::string_view ancestor) {
  return starts_with_components(components(path), components(ancestor));
}

// Whole components must match, so "C:\ab" does not start with "C:\a", and "C:a" does not start
// with "C:\" since its Normal name meets a RootDir.
bool starts_with_components(const std::vector<Component>& cp, const std::vector<Component>& ca) {
  if (ca.size() > cp.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i) {
    if (compare_component(cp[i], ca[i]) != 0) return false;
  }
  return true;
}

namespace {

std::string prefix_text(const Component& prefix) {
  std::string out;
  switch (prefix.prefix_kind) {
    case PrefixKind::Disk: break;
    case PrefixKind::DeviceNs: out = "\\\\.\\"; break;
    case PrefixKind::Unc: out = "\\\\"; break;
    case PrefixKind::VerbatimUnc: out = "\\\\?\\UNC\\"; break;
    default: out = "\\\\?\\"; break;
  }
  if (prefix.prefix_kind == PrefixKind::Disk || prefix.prefix_kind == PrefixKind::VerbatimDisk) {
    out.push_back(prefix.drive);
    out.push_back(':');
    return out;
  }
  out.append(prefix.part1);
  if (!prefix.part2.empty() || prefix.prefix_kind == PrefixKind::Unc) {
    out.push_back('\\');
    out.append(prefix.part2);
  }
  return out;
}

}  // namespace

// Traced on "c:/Users//me/./x/": the prefix gives "C:", the root adds '\', the empty and "." names
// vanish, and each later name gets one '\', giving "C:\Users\me\x".
std::string canonical(std::string_view path) {
  std::string out;
  bool share_or_device = false;  // a prefix that is rooted whether or not a separator follows it
  bool first_name = true;
  for (const auto& c : components(path)) {
    switch (c.kind) {
      case ComponentKind::Prefix:
        out = prefix_text(c);
        share_or_device = c.prefix_kind != PrefixKind::Disk && c.prefix_kind != PrefixKind::VerbatimDisk;
        break;
      case ComponentKind::RootDir:
        // A drive's root is a place of its own: "C:" alone is the current folder of drive C.
        if (!share_or_device) out.push_back('\\');
        break;
      case ComponentKind::CurDir: break;
      case ComponentKind::ParentDir:
      case ComponentKind::Normal:
        // After a drive root the first name needs no separator, because the root already wrote
        // one; after a share or device prefix, whose root writes none, it does.
        if (!first_name || share_or_device) out.push_back('\\');
        // A relative path's first name that reads as a drive ("./c:") keeps its "." to stay a name.
        if (out.empty() && c.text.size() >= 2 && c.text[1] == ':' && is_drive_letter(c.text[0])) out = ".\\";
        out.append(c.text);
        first_name = false;
        break;
    }
  }
  return out;
}

// Tests bytes: UTF-8 multi-byte sequences use only bytes from 0x80 up, so they never count.
bool has_control_character(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool has_rewritten_name(std::string_view path) {
  for (const auto& c : components(path)) {
    if (c.kind == ComponentKind::Normal && (c.text.back() == '.' || c.text.back() == ' ')) return true;
  }
  return has_stream_name(path);
}

bool has_stream_name(std::string_view path) {
  for (const auto& c : components(path)) {
    // A drive's colon lives in the Prefix component, so "C:\x" passes while "x\c:" holds a stream
    // name.
    if (c.kind == ComponentKind::Normal && c.text.find(':') != std::string_view::npos) return true;
  }
  return false;
}

namespace {

// Only the text before the first '.' counts, with trailing spaces dropped and ASCII letters
// upper-cased: "Nul .txt" reads as NUL, while "console" matches nothing.
bool is_device_name(std::string_view name) {
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper_name;
  for (char c : name) upper_name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper_name == device) return true;
  }
  std::string_view text = upper_name;
  // A single digit 1 to 9 must follow COM or LPT, so "COM0" and "COM10" are not devices.
  if (!text.starts_with("COM") && !text.starts_with("LPT")) return false;
  std::string_view digit = text.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

}  // namespace

// Only a share of a letter and '$' qualifies. The text after the prefix is kept as written, so
// "\\nas\c$/x" gives "C:/x", and nothing after the share gives "C:\".
std::optional<AdminShare> admin_share(std::string_view path) {
  auto prefix = parse_prefix(path);
  if (!prefix || (prefix->kind != PrefixKind::Unc && prefix->kind != PrefixKind::VerbatimUnc)) return std::nullopt;
  std::string_view share = prefix->part2;
  if (share.size() != 2 || !is_drive_letter(share[0]) || share[1] != '$') return std::nullopt;
  std::string rest(path.substr(prefix->length));
  return AdminShare{std::string(prefix->part1),
                    std::string(1, upper(share[0])) + ":" + (rest.empty() ? std::string("\\") : rest)};
}

namespace {

// Every address of 127.0.0.0/8 loops back, in the dotted form a share is spelled with.
bool is_loopback_address(std::string_view text) {
  // Needs exactly four fields of one to three digits, each at most 255, so "127.1" fails; with
  // three digits at most, std::stoi stays clear of overflow.
  if (!starts_with(text, "127.")) return false;
  int parts = 0;
  for (;;) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == 0 || digits > 3 || std::stoi(std::string(text.substr(0, digits))) > 255) return false;
    ++parts;
    text.remove_prefix(digits);
    if (text.empty()) return parts == 4;
    if (text[0] != '.') return false;
    text.remove_prefix(1);
  }
}

bool names_this_machine(std::string_view server, const std::vector<std::string>& own_names) {
  std::string name = lower(server);
  // Compared after lower-casing, so "LOCALHOST" matches.
  if (name == "localhost" || name == "::1" || name == "[::1]" || name == "0--1.ipv6-literal.net") return true;
  if (is_loopback_address(name)) return true;
  for (const auto& own : own_names) {
    if (!own.empty() && lower(own) == name) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> local_drive_spelling(std::string_view path, const std::vector<std::string>& own_names) {
  auto share = admin_share(path);
  if (!share || !names_this_machine(share->server, own_names)) return std::nullopt;
  return std::move(share->drive_path);
}

bool has_device_name(std::string_view path) {
  for (const auto& c : components(path)) {
    if (c.kind == ComponentKind::Normal && is_device_name(c.text)) return true;
  }
  return false;
}

// Rewritten is asked first, so "nul.txt.", both rewritten and a device, reports Rewritten.
NameRefusal refused_name(std::string_view path) {
  if (has_rewritten_name(path)) return NameRefusal::Rewritten;
  if (has_device_name(path)) return NameRefusal::Device;
  return NameRefusal::None;
}

}  // namespace kelpa::win_path
