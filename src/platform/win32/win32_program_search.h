// Where a program named without a folder is started from: the first PATH folder that holds it as a
// file, never the current folder or the caller's own folder, where anyone who can write there could
// plant a program of that name.
//   find_program(L"git")           => L"C:\\Program Files\\Git\\cmd\\git.exe"
//   find_program(L"C:\\x\\y.exe")  => L"C:\\x\\y.exe" (a folder is given: taken as it stands)
//   find_program(L"nothing")       => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

// A name without an extension is looked for with ".exe".
std::optional<std::wstring> find_program(std::wstring_view name);

}  // namespace kelpa::platform
