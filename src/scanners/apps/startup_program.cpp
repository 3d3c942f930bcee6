#include "scanners/apps/startup_program.h"

#include "base/tool_output.h"
#include "base/win_path.h"
#include "scanners/apps/expanded_text.h"
#include "scanners/apps/registry_text.h"

namespace kelpa {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where ".exe" first stands in any letter case.
size_t find_exe(std::string_view text) {
  constexpr std::string_view kExe = ".exe";
  for (size_t at = 0; at + kExe.size() <= text.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < kExe.size() && match; ++i) match = ascii_lower(text[at + i]) == kExe[i];
    if (match) return at;
  }
  return std::string_view::npos;
}

// The program part of a command line: the quoted text, else up to the first ".exe", else the
// first word.
std::string_view program_text(std::string_view command) {
  if (command.starts_with('"')) {
    command.remove_prefix(1);
    return command.substr(0, command.find('"'));
  }
  if (size_t exe = find_exe(command); exe != std::string_view::npos) return command.substr(0, exe + 4);
  return command.substr(0, command.find_first_of(kSpace));
}

// The root of a path Windows would start a program from without a working folder: a drive path
// ("C:\" of "C:\x"), or a path rooted at '/' (then "/"). nullopt for anything else: relative
// texts, shares and device paths.
std::optional<std::string> absolute_root(std::string_view path) {
  if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && win_path::is_separator(path[2])) {
    return std::string(path.substr(0, 2)) + "\\";
  }
  if (path.starts_with('/') && !path.starts_with("//") && !path.starts_with("/Volumes/")) return "/";
  return std::nullopt;
}

}  // namespace

const StartupList* startup_list(std::string_view label) {
  for (const auto& list : kStartupLists) {
    if (list.label == label) return &list;
  }
  return nullptr;
}

StartupProgramCheck check_startup_program(const platform::Environment& env, const platform::FileSystem& fs,
                                          const platform::RegistryValue& value) {
  using enum StartupProgramState;
  auto command = registry_text(value);
  if (!command) return {NotAbsolute, {}};
  std::string_view trimmed = trim_space(*command);
  if (trimmed.empty()) return {NotAbsolute, {}};
  auto program = expand_variables(env, program_text(trimmed));
  if (!program) return {UnsetVariable, {}};
  auto root = absolute_root(*program);
  // A NUL or another control character inside names no file the way the text reads.
  if (!root || win_path::has_control_character(*program)) return {NotAbsolute, *program};
  // Only a program the system reports as not found is gone: a check that fails for another reason
  // (access refused and the like) tells nothing.
  auto exists = fs.path_exists(*program);
  if (!exists) return {CannotTell, *program};
  if (*exists) return {Present, *program};
  // The whole drive is absent (an unplugged disk): nothing on it is judged.
  if (!fs.metadata(*root, true)) return {DriveAbsent, *program};
  return {Missing, *program};
}

std::optional<std::string> startup_program_missing(const platform::Environment& env, const platform::FileSystem& fs,
                                                   const platform::RegistryValue& value) {
  auto check = check_startup_program(env, fs, value);
  if (check.state != StartupProgramState::Missing) return std::nullopt;
  return std::move(check.program);
}

}  // namespace kelpa
