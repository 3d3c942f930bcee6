#include "scan/keep_list.h"

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {

std::string normalize_keep_path(std::string_view text) {
  // This machine's administrative share of a drive is that drive, by another name. A share of a
  // server not known as this machine may still be this machine by a name of its own: kept here
  // too, as keeping more than asked never costs a file.
  auto share = win_path::admin_share(text);
  std::string out = win_path::canonical(share ? std::string_view(share->drive_path) : text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::vector<std::string> this_machine_names(const platform::Environment& env) {
  std::vector<std::string> names;
  if (auto name = env.var("COMPUTERNAME"); name && !name->empty()) names.push_back(*name);
  return names;
}

std::optional<std::string> keep_list_refusal(const std::vector<std::string>& keep_list,
                                             const std::vector<std::string>& own_names) {
  for (const auto& entry : keep_list) {
    auto share = win_path::admin_share(entry);
    if (share && !win_path::local_drive_spelling(entry, own_names)) {
      return "This Keep List entry names a drive through the network share of a computer Kelpa does not know as "
             "this one, so it cannot tell which folder it keeps: " +
             entry + ". Add the folder by its drive letter instead, such as " + share->drive_path + ".";
    }
  }
  return std::nullopt;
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
