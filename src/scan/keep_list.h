// The Keep List test: byte-for-byte and case-sensitive on the canonical form of both texts (so
// "." names, repeated and trailing separators, the letter case of the drive and a drive spelled as
// this machine's administrative share make no difference), with '/' between names.
//   normalize_keep_path("c:\\me\\.\\app\\\\")                  => "C:/me/app"
//   normalize_keep_path("\\\\localhost\\c$\\me\\app")            => "C:/me/app"
//   matches_keep_list("C:\\me\\app\\cache", {"C:/me/app/"})  => true
//   matches_keep_list("C:\\me\\application", {"C:\\me\\app"}) => false
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpa {

// A text made only of separators becomes the empty text.
std::string normalize_keep_path(std::string_view text);
bool matches_keep_list(std::string_view path, const std::vector<std::string>& keep_list);

}  // namespace kelpa
