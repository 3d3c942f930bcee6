#include "scan/keep_list.h"

#include <algorithm>
#include <cctype>

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {
namespace {

using win_path::PrefixKind;

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A device-namespace path as the path it stands for: "\\\\.\\C:\\x" => "C:\\x",
// "\\\\.\\UNC\\srv\\C$\\x" => "\\\\srv\\C$\\x"; nullopt for another device; any other text as it is.
std::optional<std::string> without_device_prefix(std::string_view text) {
  auto prefix = win_path::parse_prefix(text);
  if (!prefix || prefix->kind != PrefixKind::DeviceNs) return std::string(text);
  std::string_view name = prefix->part1;
  std::string_view rest = text.substr(prefix->length);
  if (name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    return std::string(name) + std::string(rest);
  }
  if (same_letters(name, "UNC") && !rest.empty() && win_path::is_separator(rest[0])) {
    return "\\\\" + std::string(rest.substr(1));
  }
  return std::nullopt;
}

// What Kelpa names by a scheme of its own ("docker://builder", "recyclebin://all", "gitrefs://...")
// is no folder: the clean meets it by this text.
bool is_target_name(std::string_view text) {
  size_t end = text.find("://");
  if (end == std::string_view::npos || end < 2) return false;
  std::string_view scheme = text.substr(0, end);
  bool lettered = std::all_of(scheme.begin(), scheme.end(),
                              [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
  return lettered && scheme != "file";
}

bool is_verbatim(std::string_view text) {
  auto prefix = win_path::parse_prefix(text);
  return prefix && (prefix->kind == PrefixKind::Verbatim || prefix->kind == PrefixKind::VerbatimUnc ||
                    prefix->kind == PrefixKind::VerbatimDisk);
}

std::string_view without_trailing_dots_and_spaces(std::string_view name) {
  size_t end = name.find_last_not_of(". ");
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// The folder Win32 opens for an absolute drive path that is not verbatim: each name without its
// trailing dots and spaces ("C:\\me\\Keep Me. " opens C:\\me\\Keep Me). nullopt when a name would
// be left empty, as no folder is named that way.
std::optional<std::string> as_win32_opens(const std::string& drive_path) {
  std::string out = drive_path.substr(0, 2) + "\\";
  for (const auto& c : win_path::components(drive_path)) {
    if (c.kind != win_path::ComponentKind::Normal) continue;
    std::string_view name = without_trailing_dots_and_spaces(c.text);
    if (name.empty()) return std::nullopt;
    // Appended in place: a removal asks this of every entry of a tree, and a path ten thousand
    // folders deep must not cost a copy of itself per name.
    if (out.back() != '\\') out.push_back('\\');
    for (char ch : name) out.push_back(ch == '/' ? '\\' : ch);
  }
  return out;
}

// Names that differ only by trailing dots and spaces compare alike, as letter case does: a path
// judged in either spelling is kept by an entry in the other. A name made of nothing else stays.
std::string folded_names(std::string text) {
  std::string out;
  for (size_t start = 0; start <= text.size();) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    std::string_view name = std::string_view(text).substr(start, slash - start);
    std::string_view folded = without_trailing_dots_and_spaces(name);
    out += folded.empty() ? name : folded;
    if (slash < text.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> kept_folder_on_drive(std::string_view given) {
  // Explorer's "Copy as path" puts the path in quotes. No Windows name holds one, so any other
  // quote leaves the folder untold.
  std::string_view entry = given;
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
  if (entry.find('"') != std::string_view::npos || win_path::has_control_character(entry)) return std::nullopt;
  const bool verbatim = is_verbatim(entry);
  auto text = without_device_prefix(entry);
  if (!text) return std::nullopt;
  // This machine's administrative share of a drive is that drive, by another name. A share of a
  // server not known as this machine may still be this machine by a name of its own: kept here
  // too, as keeping more than asked never costs a file.
  if (auto share = win_path::admin_share(*text)) *text = std::move(share->drive_path);
  auto prefix = win_path::parse_prefix(*text);
  if (!prefix) return std::nullopt;
  if (prefix->kind == PrefixKind::VerbatimDisk) {
    *text = std::string(prefix->part1) + text->substr(prefix->length);
  } else if (prefix->kind != PrefixKind::Disk) {
    return std::nullopt;
  }
  if (!win_path::is_absolute(*text)) return std::nullopt;
  for (const auto& c : win_path::components(*text)) {
    if (c.kind == win_path::ComponentKind::ParentDir) return std::nullopt;
  }
  // A verbatim spelling names its folder exactly, trailing dots and spaces included.
  if (verbatim) return win_path::canonical(*text);
  return as_win32_opens(win_path::canonical(*text));
}

std::string normalize_keep_path(std::string_view text) {
  // Any other text is compared as it is written, so what a clean is handed is judged alike.
  auto on_drive = kept_folder_on_drive(text);
  std::string out = on_drive ? std::move(*on_drive) : win_path::canonical(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::vector<std::string> this_machine_names(const platform::Environment& env) {
  std::vector<std::string> names;
  if (auto name = env.var("COMPUTERNAME"); name && !name->empty()) names.push_back(*name);
  return names;
}

KeepEntry::KeepEntry(std::string_view text) : given(text) {
  if (is_target_name(text)) {
    place = given;
  } else if (auto folder = kept_folder_on_drive(text)) {
    place = std::move(*folder);
  }
  if (placed()) key = keep_list_key(place);
}

KeepEntry KeepEntry::elsewhere(const KeepEntry& from, std::string place) {
  KeepEntry entry = from;
  entry.key = keep_list_key(place);
  entry.place = std::move(place);
  return entry;
}

KeepList read_keep_list(const std::vector<std::string>& texts) { return KeepList(texts.begin(), texts.end()); }

std::vector<std::string> keep_texts(const KeepList& keep_list) {
  std::vector<std::string> texts;
  texts.reserve(keep_list.size());
  for (const auto& entry : keep_list) texts.push_back(entry.given);
  return texts;
}

std::optional<std::string> keep_list_refusal(const KeepList& entries, const std::vector<std::string>& own_names) {
  for (const auto& entry : entries) {
    if (!entry.placed() || is_target_name(entry.given)) continue;
    auto text = without_device_prefix(entry.given);
    auto share = text ? win_path::admin_share(*text) : std::nullopt;
    if (share && !win_path::local_drive_spelling(*text, own_names)) {
      return "This Keep List entry names a drive through the network share of a computer Kelpa does not know as "
             "this one, so it cannot tell which folder it keeps: " +
             entry.given + ". Add the folder by its drive letter instead, such as " + share->drive_path + ".";
    }
  }
  return unplaced_keep_refusal(entries);
}

std::optional<std::string> unplaced_keep_refusal(const KeepList& keep_list) {
  for (const auto& entry : keep_list) {
    if (entry.placed()) continue;
    return "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
           "folder it keeps: " +
           entry.given + ". Add the folder by its full path instead, starting with its drive letter.";
  }
  return std::nullopt;
}

KeepList kept_places(const platform::FileSystem& fs, const KeepList& keep_list) {
  KeepList places;
  auto add = [&places](const KeepEntry& entry, std::string place) {
    places.push_back(KeepEntry::elsewhere(entry, std::move(place)));
  };
  // A kept link keeps the link (its folder's real place and its own name) and what it leads to.
  for (const auto& entry : keep_list) {
    if (!entry.placed()) continue;
    places.push_back(entry);
    // A text with a control character names no file; the system would read only a part of it.
    if (entry.key.empty() || win_path::has_control_character(entry.place)) continue;
    if (auto real = fs.real_location(entry.place)) add(entry, std::move(*real));
    auto parent = win_path::parent(entry.place);
    auto name = win_path::file_name(entry.place);
    if (!parent || !name || parent->empty()) continue;
    if (auto folder = fs.real_location(*parent)) add(entry, win_path::join(*folder, *name));
  }
  return places;
}

std::string keep_list_key(std::string_view text) { return unicode_lower(folded_names(normalize_keep_path(text))); }

namespace {

bool key_within(const std::string& path_key, const std::string& kept) {
  if (kept.empty()) return false;
  if (path_key == kept) return true;
  return path_key.size() > kept.size() && path_key.compare(0, kept.size(), kept) == 0 && path_key[kept.size()] == '/';
}

}  // namespace

bool matches_keep_list(std::string_view path, const std::vector<std::string>& keep_list) {
  if (keep_list.empty()) return false;
  std::string key = keep_list_key(path);
  return std::any_of(keep_list.begin(), keep_list.end(),
                     [&](const std::string& entry) { return key_within(key, keep_list_key(entry)); });
}

bool matches_keep_list(std::string_view path, const KeepList& keep_list) {
  if (keep_list.empty()) return false;
  std::string key = keep_list_key(path);
  return std::any_of(keep_list.begin(), keep_list.end(),
                     [&](const KeepEntry& entry) { return key_within(key, entry.key); });
}

}  // namespace kelpa
