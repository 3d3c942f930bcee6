#include "clean/safety.h"

#include <algorithm>

#include "platform/text_case.h"
#include "base/win_path.h"

namespace kelpa {
namespace {

inline constexpr std::string_view kDefaultWindowsFolder = "C:\\Windows";

std::string lower_backslashed(std::string_view text) {
  std::string out = unicode_lower(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The folder itself or anything inside it.
bool is_or_inside(std::string_view path, const std::string& folder) {
  return path == folder || (starts_with(path, folder) && path.size() > folder.size() && path[folder.size()] == '\\');
}

// An empty WINDIR would turn the Temp rule into "\temp\", allowing a rooted path on any drive.
std::string windows_folder(const platform::Environment& env) {
  auto value = env.var("WINDIR");
  if (!value || value->empty()) return std::string(kDefaultWindowsFolder);
  return *value;
}

}  // namespace

bool is_within_allowed_roots(const platform::Environment& env, std::string_view path, std::string_view home,
                             const std::vector<std::string>& roots) {
  // With no home every path would only need to begin with "\" to pass the home test.
  if (home.empty()) return false;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return false;
  }
  const std::string p = lower_backslashed(path);
  const std::string h = lower_backslashed(home);
  const std::string w = unicode_lower(windows_folder(env));
  const std::string temp = w + "\\temp\\";
  const std::string update_downloads = w + "\\softwaredistribution\\download";
  const std::string delivery_cache =
      w + "\\serviceprofiles\\networkservice\\appdata\\local\\microsoft\\windows\\deliveryoptimization";

  std::vector<std::string> root_texts;
  for (const auto& root : roots) {
    std::string r = lower_backslashed(root);
    while (!r.empty() && r.back() == '\\') r.pop_back();
    root_texts.push_back(std::move(r));
  }
  auto inside_a_root = [&] {
    return std::any_of(root_texts.begin(), root_texts.end(), [&](const std::string& r) {
      return !r.empty() && p.size() >= r.size() + 2 && starts_with(p, r) && p[r.size()] == '\\';
    });
  };
  bool candidate = starts_with(p, h + "\\") || starts_with(p, temp) || inside_a_root() ||
                   is_or_inside(p, update_downloads) || is_or_inside(p, delivery_cache);
  if (!candidate) return false;
  if (p == h || p.size() <= 3 || p == w) return false;
  // A folder that may only be touched inside must not pass when spelled with a trailing separator
  // or a "." component: compared by components it is still the folder itself.
  auto is_folder_itself = [&](std::string_view folder) { return win_path::paths_equal(p, folder); };
  if (is_folder_itself(h) || is_folder_itself(w) || is_folder_itself(w + "\\temp")) return false;
  for (const auto& r : root_texts) {
    if (is_folder_itself(r + "\\")) return false;
  }
  return true;
}

}  // namespace kelpa
