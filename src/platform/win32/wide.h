// The edge between the core's UTF-8 path texts and the wide strings Win32 takes.
//   widen("C:\\Users\\ana")  => L"C:\\Users\\ana"
//   narrow(L"a\xD800")       => "a\xEF\xBF\xBD"   (unpaired surrogates become U+FFFD)
//   long_path("C:\\x\\...")  => L"\\\\?\\C:\\x\\..." once the text is too long for MAX_PATH
#pragma once

#include <string>
#include <string_view>

namespace kelpa::platform {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// nullopt-free form of the check Environment needs: every surrogate paired.
bool is_valid_wide(std::wstring_view text);

// The wide path to hand to a file function. Short texts pass unchanged; longer ones are made
// absolute and given the \\?\ (or \\?\UNC\) prefix, which lifts the MAX_PATH limit but also
// turns off the system's own clean-up of '/', "." and "..", so the full-path call does it first.
std::wstring long_path(std::string_view path);

}  // namespace kelpa::platform
