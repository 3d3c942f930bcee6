// Running programs as tasklist lists them, reduced to normalised names.
//   trim_quotes("\"\"a\"b\"")   => "a\"b"
//   trim_exe_suffix("a.exe.exe") => "a";  trim_exe_suffix("A.EXE") => "A.EXE"
//   "\"SPOTIFY.EXE\",\"4\",..."  => spotify in the running set
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/processes.h"

namespace kelpa {

std::string trim_quotes(std::string_view text);
std::string trim_exe_suffix(std::string_view text);

// The normalised names of the programs running now, from one run of `tasklist /fo csv /nh` from
// System32; empty when tasklist cannot be run. Output that is not valid UTF-8 is read with its bad bytes
// replaced, so one odd process name never hides every other one.
std::set<std::string> running_process_names(platform::ProcessRunner& processes, const platform::Environment& env);

}  // namespace kelpa
