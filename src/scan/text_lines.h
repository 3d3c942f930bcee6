// Lines and trimming for the texts Kelpa reads from tools and configuration files.
//   split_lines("a\r\nb\n\nc")    => {"a", "b", "", "c"}   (one "\r" before each "\n" dropped)
//   split_lines("a\n")            => {"a"}
//   trim_white_space("  a b \r") => "a b"
#pragma once

#include <string_view>
#include <vector>

namespace kelpa {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

inline std::string_view trim_white_space(std::string_view text) {
  size_t start = text.find_first_not_of(kWhiteSpace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kWhiteSpace) - start + 1);
}

inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kelpa
