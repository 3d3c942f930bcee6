// Reading what outside tools and servers print, and the small configuration files of other tools:
// lines split at line feeds (a carriage return before the line feed dropped) and white space
// trimmed at both ends.
//   output_lines("a\r\nb\n")  => {"a", "b"}
//   output_lines("a\n\nb")    => {"a", "", "b"}
//   trim_space("  3 MB \t")   => "3 MB"
#pragma once

#include <string_view>
#include <vector>

namespace kelpa {

inline constexpr std::string_view kSpace = " \t\r\n\v\f";

std::vector<std::string_view> output_lines(std::string_view text);
std::string_view trim_space(std::string_view text);

}  // namespace kelpa
