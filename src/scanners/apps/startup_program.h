// The current user's startup lists and the one test both the scan and the remover decide by:
// which program a startup value starts, and whether that program is gone.
//   REG_SZ "\"C:\\Program Files\\Gone App\\app.exe\" --minimized"  => "C:\\Program Files\\Gone App\\app.exe"
//   REG_SZ "C:\\Tools\\Gone\\APP.EXE /silent"                      => "C:\\Tools\\Gone\\APP.EXE"
//   REG_EXPAND_SZ "%LOCALAPPDATA%\\Gone\\app.exe"                  => "C:\\Users\\ana\\AppData\\Local\\Gone\\app.exe"
//   REG_SZ "rundll32.exe shell32.dll,Control_RunDLL"               => nullopt (relative: never judged)
//   REG_SZ "E:\\Gone\\app.exe" with no drive E:                    => nullopt (the drive is absent)
// (each listed one only while its file is missing)
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace kelpa {

// A list of programs started at sign-in: its label in pseudo-paths and its key under
// HKEY_CURRENT_USER.
struct StartupList {
  std::string_view label;
  std::string_view key;
};

inline constexpr std::array<StartupList, 2> kStartupLists = {{
    {"Run", "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {"RunOnce", "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
}};

inline constexpr std::string_view kStartupPrefix = "startup-reg://";

// The list with exactly this label; nullptr for any other text.
const StartupList* startup_list(std::string_view label);

// What the test below found, so a remover can say why it leaves a value alone.
enum class StartupProgramState {
  Missing,        // an absolute program, definitely gone from a drive that is present
  Present,        // the program is there
  UnsetVariable,  // the path names a variable that is not set, or holds a lone '%'
  NotAbsolute,    // no text, or a program without a full path: never judged
  DriveAbsent,    // the program's drive is not attached
  CannotTell,     // the check itself failed (access refused and the like)
};

struct StartupProgramCheck {
  StartupProgramState state = StartupProgramState::NotAbsolute;
  std::string program;  // the expanded program path, when there is one
};

StartupProgramCheck check_startup_program(const platform::Environment& env, const platform::FileSystem& fs,
                                          const platform::RegistryValue& value);

// The program path when the value (REG_SZ or REG_EXPAND_SZ) names an absolute program that is
// definitely missing from a drive that is present; nullopt otherwise, also whenever that cannot
// be told for sure.
std::optional<std::string> startup_program_missing(const platform::Environment& env, const platform::FileSystem& fs,
                                                   const platform::RegistryValue& value);

}  // namespace kelpa
