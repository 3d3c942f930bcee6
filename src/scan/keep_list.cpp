#include "scan/keep_list.h"

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {

std::string normalize_keep_path(std::string_view text) {
  // This machine's administrative share of a drive is that drive, by another name.
  auto local = win_path::local_drive_spelling(text);
  std::string out = win_path::canonical(local ? std::string_view(*local) : text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string keep_list_key(std::string_view text) { return unicode_lower(normalize_keep_path(text)); }

bool matches_keep_list(std::string_view path, const std::vector<std::string>& keep_list) {
  if (keep_list.empty()) return false;
  std::string normalized = keep_list_key(path);
  for (const auto& entry : keep_list) {
    std::string kept = keep_list_key(entry);
    if (kept.empty()) continue;
    if (normalized == kept) return true;
    if (normalized.size() > kept.size() && normalized.compare(0, kept.size(), kept) == 0 &&
        normalized[kept.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace kelpa
