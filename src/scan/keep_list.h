// The Keep List test: byte-for-byte and case-sensitive after '\' becomes '/' and trailing '/' go.
//   matches_keep_list("C:\\me\\app\\cache", {"C:/me/app/"})  => true
//   matches_keep_list("C:\\me\\application", {"C:\\me\\app"}) => false
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpa {

std::string normalize_keep_path(std::string_view text);
bool matches_keep_list(std::string_view path, const std::vector<std::string>& keep_list);

}  // namespace kelpa
