// What is installed or running on this machine, built afresh for every scan of app leftovers:
// the display names of the uninstall entries, the programs in the program folders, the apps scoop
// installed, the running programs and the Store packages, each reduced to its normalised name, and
// the folders of the user's PATH.
//   uninstall DisplayName "Zoom Workplace"          => "zoomworkplace"
//   C:\Program Files\Git\ (a folder)                 => "git"
//   C:\ProgramData\Setup.exe (a file)                => "setup"
//   scoop's C:\Users\ana\scoop\apps\vscode\          => "vscode"
//   running "NOTEPAD.EXE"                            => "notepad"
//   package "Microsoft.WindowsCalculator_8wekyb3d8bbwe" => "microsoftwindowscalculator", and the
//     family itself, lower-cased, among the package families
//   the user's Path "%LOCALAPPDATA%\Volta\bin;C:\Tools"   => path folders
//     C:\Users\ana\AppData\Local\Volta\bin and C:\Tools
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

struct InstalledAppIndex {
  std::set<std::string> installed_names;  // none empty
  // Lower-cased: Windows names a package family's folder in any letter case.
  std::set<std::string> package_families;
  // The folders of the user's PATH, each as written (variables expanded) and, on a local drive, where
  // it really lies: a folder that one of them lies in holds programs the user runs.
  std::vector<std::string> path_folders;
};

// `home`: the user's folder, where scoop keeps its apps unless SCOOP says otherwise.
InstalledAppIndex build_installed_app_index(const platform::Platform& platform, std::string_view home);

}  // namespace kelpa
