/*
 * Parses MAJOR.MINOR.PATCH versions with optional dot-separated pre-release identifiers and orders
 * them. parse strips build metadata, splits off the pre-release at the first dash and rejects
 * anything malformed. compare orders the three core numbers first, then places a release after its
 * pre-releases, then compares the identifiers one by one.
 */
#include "update/version_order.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpa {
namespace {

struct Version {
  // Major, minor and patch, in that order.
  uint64_t core[3] = {};
  std::vector<std::string> pre;  // empty for a release
};

// Empty parts are kept: "1..2" gives three parts with an empty middle one, and an empty text gives
// one empty part, which the callers then reject.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number without leading zeros and short enough to hold.
std::optional<uint64_t> number(std::string_view text) {
  // At most 18 digits keeps the value below 10^18, within uint64_t, so stoull cannot overflow;
  // "01" is refused, and "0" is accepted.
  if (!all_digits(text) || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  return std::stoull(std::string(text));
}

std::optional<Version> parse(std::string_view text) {
  // Everything from the first '+' is dropped; when there is no '+', find returns npos and the
  // whole text is kept.
  text = text.substr(0, text.find('+'));
  Version version;
  // The first dash starts the pre-release, and later dashes belong to its identifiers, as in
  // "1.0.0-rc-1".
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      bool fits = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      });
      if (!fits) return std::nullopt;
      version.pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    auto value = number(core[i]);
    if (!value) return std::nullopt;
    version.core[i] = *value;
  }
  return version;
}

// <0, 0, >0 as one pre-release identifier comes before, with or after the other.
int compare_identifier(const std::string& a, const std::string& b) {
  bool a_number = all_digits(a), b_number = all_digits(b);
  if (a_number && b_number) {
    // Two numeric identifiers compare by length first, so "9" comes before "10", then as text when
    // their lengths match.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  // A numeric identifier comes before an alphanumeric one.
  if (a_number != b_number) return a_number ? -1 : 1;
  return a.compare(b);
}

int compare(const Version& a, const Version& b) {
  for (size_t i = 0; i < 3; ++i) {
    if (a.core[i] != b.core[i]) return a.core[i] < b.core[i] ? -1 : 1;
  }
  // When either side has no pre-release, 1 - 0 = 1 means a is the release and comes later; when
  // both are releases the result is 0.
  if (a.pre.empty() || b.pre.empty()) return static_cast<int>(a.pre.empty()) - static_cast<int>(b.pre.empty());
  for (size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    if (int order = compare_identifier(a.pre[i], b.pre[i])) return order;
  }
  // When all shared identifiers are equal, the longer list comes later, so "rc.1.1" comes after
  // "rc.1".
  return static_cast<int>(a.pre.size()) - static_cast<int>(b.pre.size());
}

}  // namespace

std::optional<bool> is_newer_version(std::string_view offered, std::string_view running) {
  auto a = parse(offered);
  auto b = parse(running);
  if (!a || !b) return std::nullopt;
  return compare(*a, *b) > 0;
}

}  // namespace kelpa
