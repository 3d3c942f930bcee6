// The edge between the core's UTF-8 path texts and the wide strings Win32 takes.
//   widen("C:\\Users\\ana")  => L"C:\\Users\\ana"
//   narrow(L"a\xD800")       => "a\xEF\xBF\xBD"   (unpaired surrogates become U+FFFD)
//   exact_name(L"a\xD800")   => "a\xED\xA0\x80"   (and widen turns it back into L"a\xD800")
//   long_path("C:\\x\\app.")  => L"\\\\?\\C:\\x\\app."
#pragma once

#include <string>
#include <string_view>

namespace kelpa::platform {

// Takes back the exact form of exact_name, so a name read from a listing names that entry again.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// A file's name or path as the core carries it: exact, never a lossy spelling that names its twin.
std::string exact_name(std::wstring_view text);
// nullopt-free form of the check Environment needs: every surrogate paired.
bool is_valid_wide(std::wstring_view text);

// The wide path to hand to a file function. A drive path or a share is given the \\?\ (or
// \\?\UNC\) prefix whatever its length: without it the system drops a name's trailing dots and
// spaces ("report." would name "report") and stops at MAX_PATH. The prefix also turns off the
// system's clean-up of '/', "." and "..", so that is done here first, on the text alone, as the
// system would. Other texts (relative ones) are made absolute only when too long.
std::wstring long_path(std::string_view path);

}  // namespace kelpa::platform
