// Where a program named without a folder is started from: the first PATH folder that holds it as a
// file, never the current folder or the caller's own folder, where anyone who can write there could
// plant a program of that name.
//   program_on_path(L"git")          => L"C:\\Program Files\\Git\\cmd\\git.exe"
//   program_on_path(L"C:\\x\\y.exe") => L"C:\\x\\y.exe" (a folder is given: taken as it stands)
//   program_on_path(L"nothing")      => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

// A name without an extension is looked for with ".exe".
std::optional<std::wstring> program_on_path(std::wstring_view name);

}  // namespace kelpa::platform
