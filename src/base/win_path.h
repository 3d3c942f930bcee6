// Windows path texts: UTF-8 strings under Windows rules, on every host. The one place that splits,
// joins and compares them; std::filesystem::path is never used for these (on Linux it treats '\'
// as an ordinary letter).
//
//   join("C:\\Users\\me", "AppData/Local")  => "C:\\Users\\me\\AppData\\Local"
//   join("C:", "x")                         => "C:x"
//   file_name("C:\\a\\b\\")                 => "b"
//   file_name("C:\\")                       => nullopt
//   parent("C:\\a\\b")                      => "C:\\a"
//   paths_equal("C:\\a\\.\\b", "c:/a//b/") => true
//   canonical("c:/Users//me/./x/")         => "C:\\Users\\me\\x"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpa::win_path {

enum class PrefixKind { Verbatim, VerbatimUnc, VerbatimDisk, DeviceNs, Unc, Disk };

// Kinds in the order that path order ranks them when two components differ in kind.
enum class ComponentKind { Prefix, RootDir, CurDir, ParentDir, Normal };

struct Component {
  ComponentKind kind;
  std::string_view text;  // the component as written (for a prefix, the whole prefix text)
  // For prefixes: the parts that identify it (drive letter upper-cased, server, share, name).
  PrefixKind prefix_kind = PrefixKind::Disk;
  std::string_view part1;
  std::string_view part2;
  char drive = 0;
};

struct Prefix {
  PrefixKind kind;
  size_t length;  // bytes of the prefix text
  std::string_view part1;
  std::string_view part2;
  char drive = 0;  // upper-case letter for Disk and VerbatimDisk
};

inline bool is_separator(char c) { return c == '\\' || c == '/'; }

std::optional<Prefix> parse_prefix(std::string_view path);
std::vector<Component> components(std::string_view path);

// The platform's join, by components: the relative text is appended with each '/' written as '\',
// with '\' between unless the base is empty, ends in a separator, or is a bare drive such as "C:".
std::string join(std::string_view base, std::string_view relative);

// The last component when it is a name; nullopt for a root, a prefix alone, or a path ending in "..".
std::optional<std::string_view> file_name(std::string_view path);
// The path without its last component; nullopt for a root, a prefix alone or an empty path.
std::optional<std::string_view> parent(std::string_view path);
bool has_root(std::string_view path);
// Has a prefix, and a root wherever that prefix can have one (so "C:x" is not absolute).
bool is_absolute(std::string_view path);

// Path order: component by component as the Windows rules split a path.
int compare_paths(std::string_view a, std::string_view b);
inline bool paths_equal(std::string_view a, std::string_view b) { return compare_paths(a, b) == 0; }
// True when every component of `ancestor` equals the matching leading component of `path`
// (an equal path counts).
bool starts_with_components(std::string_view path, std::string_view ancestor);
// The same of paths already split, for a caller that compares one path with many.
bool starts_with_components(const std::vector<Component>& path, const std::vector<Component>& ancestor);

// The one spelling every rule judges and every removal acts on: '\' between names, no "." names,
// no empty names (repeated or trailing separators), the drive letter upper-case, a prefix rebuilt
// from its parts. ".." stays, for the rules to refuse; the letter case of names is kept.
//   canonical("C:\\")                => "C:\\"
//   canonical("//srv/share/./a")     => "\\\\srv\\share\\a"
//   canonical("\\\\srv\\share\\")      => "\\\\srv\\share"
//   canonical("a/../b")              => "a\\..\\b"
std::string canonical(std::string_view path);

// A control character (U+0000 to U+001F, or U+007F) anywhere: no file name holds one.
bool has_control_character(std::string_view path);
// A name that Win32 reads as another name: one ending in '.' or ' ' (Win32 drops them, so
// "Docs." opens Docs) or holding ':' (a stream of a file, "a.txt::$DATA" is a.txt). "." and ".."
// are not names here, nor is the colon of a drive.
bool has_rewritten_name(std::string_view path);
// A name holding ':' ("a.txt::$DATA", "a.txt:x"), which Windows reads as a stream of the file
// before the colon whatever prefix the path carries. The colon of a drive is not one.
bool has_stream_name(std::string_view path);
// A path through an administrative share of a drive ("\\\\server\\C$\\..." or its verbatim
// spelling): the server it names and the path spelled with the drive instead; nullopt for any
// other path.
//   admin_share("\\\\nas\\c$\\x") => {"nas", "C:\\x"}
struct AdminShare {
  std::string server;
  std::string drive_path;
};
std::optional<AdminShare> admin_share(std::string_view path);
// A path through this machine's administrative share of a drive, spelled with its drive instead;
// nullopt for any other path, also for a share of a server not known to name this machine. Known
// are "localhost", the loopback addresses (127.x.y.z, "::1" and its share spelling
// "0--1.ipv6-literal.net") and `own_names`, this machine's own names, in any letter case.
//   local_drive_spelling("\\\\localhost\\C$\\Users\\me")        => "C:\\Users\\me"
//   local_drive_spelling("\\\\?\\UNC\\127.0.0.1\\d$")         => "D:\\"
//   local_drive_spelling("\\\\PC7\\C$\\x", {"pc7"})           => "C:\\x"
//   local_drive_spelling("\\\\nas\\C$\\x")                    => nullopt
std::optional<std::string> local_drive_spelling(std::string_view path, const std::vector<std::string>& own_names = {});
// A name Win32 reads as a device: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9 (the
// superscript digits ¹ ² ³ too), in any letter case, also with an extension or spaces after it.
//   has_device_name("C:\Users\me\nul.txt") => true
//   has_device_name("C:\Users\me\console") => false
bool has_device_name(std::string_view path);
// Why no removal may take a path by its text: a name Win32 reads as another (has_rewritten_name)
// or a device's name. The clean refuses such a path and no listing offers it, so both ask this.
//   refused_name("C:\\me\\report.")  => Rewritten
//   refused_name("C:\\me\\nul.txt")  => Device
//   refused_name("C:\\me\\report")   => None
enum class NameRefusal { None, Rewritten, Device };
NameRefusal refused_name(std::string_view path);

}  // namespace kelpa::win_path
