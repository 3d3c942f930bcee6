// The Keep List test compares paths as Windows does: on the canonical form of both texts (so "."
// names, repeated and trailing separators, either separator and a drive spelled through a verbatim
// or device prefix or an administrative share make no difference: a share of any server counts as
// its drive here, so an entry is never ignored), with '/' between names, and with the letter case
// and the trailing dots and spaces of every name ignored, as Windows opens "Keep Me." and
// "Keep Me " as Keep Me. The stored texts keep their spelling; only the compared keys are folded.
//   normalize_keep_path("c:\\me\\.\\app\\\\")                  => "C:/me/app"
//   normalize_keep_path("\\\\localhost\\c$\\me\\app")            => "C:/me/app"
//   keep_list_key("C:\\Me\\App/")                           => "c:/me/app"
//   matches_keep_list("C:\\me\\app\\cache", {"C:/me/app/"})  => true
//   matches_keep_list("C:\\me\\APP/Cache", {"c:\\Me\\app"})  => true
//   matches_keep_list("C:\\me\\application", {"C:\\me\\app"}) => false
//   matches_keep_list("C:\\me\\app\\x", {"C:\\me\\app. "})  => true
// An entry is stored only in a spelling that names one folder on a drive: a drive path, its
// verbatim or device spelling, or a drive's administrative share, also in the quotes Explorer's
// "Copy as path" gives; a target Kelpa names by a scheme of its own is kept by its text. A name
// loses its trailing dots and spaces as Win32 drops them, except in a verbatim spelling.
//   kept_folder_on_drive("\\\\.\\UNC\\localhost\\C$\\me\\app") => "C:\\me\\app"
//   kept_folder_on_drive("\\\\?\\c:\\me\\app")                 => "C:\\me\\app"
//   kept_folder_on_drive("\"C:\\me\\Keep Me. \"")                 => "C:\\me\\Keep Me"
//   kept_folder_on_drive("\\\\?\\C:\\me\\Keep Me.")              => "C:\\me\\Keep Me."
//   kept_folder_on_drive("%LOCALAPPDATA%\\npm-cache")            => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

// The path of a repository's leftover git refs: this lead, then the repository's folder.
inline constexpr std::string_view kGitRefsPrefix = "gitrefs://";

// A text made only of separators becomes the empty text.
std::string normalize_keep_path(std::string_view text);
// normalize_keep_path lower-cased: the text two Keep List paths are compared by.
std::string keep_list_key(std::string_view text);
bool matches_keep_list(std::string_view path, const std::vector<std::string>& keep_list);

// The drive spelling (canonical) of the folder an entry names, whatever server its administrative
// share names; nullopt for a text that names no one folder on a drive: relative ones ("~\\x",
// "%LOCALAPPDATA%\\x", "C:x", "\\x"), ".." names, other shares and device paths, control
// characters.
std::optional<std::string> kept_folder_on_drive(std::string_view entry);

// One Keep List entry, read once where it enters (a request, the stored file): its text as given,
// which is what is stored and shown, and where it keeps, which every later step judges by.
//   KeepEntry("c:\\me\\App\\")      => {given "c:\\me\\App\\", place "C:\\me\\App", key "c:/me/app"}
//   KeepEntry("\\\\nas\\photos")      => {given "\\\\nas\\photos", place "", key ""}: not placed
struct KeepEntry {
  // A text is read as the entry it gives, wherever one is taken for the other.
  KeepEntry(std::string_view text);
  KeepEntry(const std::string& text) : KeepEntry(std::string_view(text)) {}
  KeepEntry(const char* text) : KeepEntry(std::string_view(text)) {}
  // The entry `from` at another place of its own (where its folder really is).
  static KeepEntry elsewhere(const KeepEntry& from, std::string place);

  std::string given;
  // The folder's drive spelling (kept_folder_on_drive), or a target Kelpa names by a scheme of its
  // own, by its text; "" when the entry cannot be placed.
  std::string place;
  std::string key;  // keep_list_key(place): what a path is compared by; "" when not placed

  bool placed() const { return !place.empty(); }
  bool operator==(const KeepEntry&) const = default;
};
using KeepList = std::vector<KeepEntry>;

KeepList read_keep_list(const std::vector<std::string>& texts);
// The entries as given, in order.
std::vector<std::string> keep_texts(const KeepList& keep_list);
// Whether a path is an entry's place or lies below it; entries not placed keep nothing by
// themselves (what holds them stops every removal instead).
bool matches_keep_list(std::string_view path, const KeepList& keep_list);

// Why a Keep List cannot be judged by: an entry that cannot be placed. Nothing may be removed
// under such a list, as the entry would be ignored. nullopt when every entry is placed.
std::optional<std::string> unplaced_keep_refusal(const KeepList& keep_list);

// The places a Keep List keeps, each entry at its real place too: the folder it names as written,
// where that folder really is, and, for a kept link, the link at its folder's real place. Each
// place carries the entry it comes from as given.
//   C:\me\Projects -> D:\code:  kept_places(fs, {"C:\\me\\Projects\\app"}) places
//     => {"C:\\me\\Projects\\app", "D:\\code\\app", "D:\\code\\app"}
KeepList kept_places(const platform::FileSystem& fs, const KeepList& keep_list);

// The names this machine answers to besides localhost and its loopback addresses.
std::vector<std::string> this_machine_names(const platform::Environment& env);
// Why these entries cannot be stored: one through the administrative share of a server not known
// to name this machine (`own_names` besides localhost and loopback addresses), or one that cannot
// be placed. nullopt when every entry can be stored.
std::optional<std::string> keep_list_refusal(const KeepList& entries, const std::vector<std::string>& own_names);

}  // namespace kelpa
