#include "clean/safety.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {
namespace {

inline constexpr std::string_view kDefaultWindowsFolder = "C:\\Windows";

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool ascii_lower_equal(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// `path` begins with `folder` followed by `tail`, a lower-case name of Windows' own, in any letter
// case: Windows knows one such folder however it is spelled, so every spelling of it on a host
// that tells them apart is that folder.
bool starts_with_named(std::string_view path, std::string_view folder, std::string_view tail) {
  return starts_with(path, folder) && ascii_lower_equal(path.substr(folder.size()).substr(0, tail.size()), tail);
}

// The folder `folder` + `tail` itself or anything inside it.
bool is_or_inside_named(std::string_view path, std::string_view folder, std::string_view tail) {
  size_t end = folder.size() + tail.size();
  return starts_with_named(path, folder, tail) && (path.size() == end || path[end] == '\\');
}

}  // namespace

// An empty WINDIR would turn the Temp rule into "\temp\", allowing a rooted path on any drive.
std::string windows_folder(const platform::Environment& env) {
  auto value = env.var("WINDIR");
  if (!value || value->empty()) return std::string(kDefaultWindowsFolder);
  return *value;
}

bool inside_allowed_roots(std::string_view path, const AllowedRoots& roots, bool case_sensitive) {
  // With no home every path would only need to begin with "\" to pass the home test.
  if (roots.home.empty()) return false;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return false;
  }
  auto form = [&](std::string_view text) {
    std::string out = win_path::canonical(text);
    return case_sensitive ? out : unicode_lower(out);
  };
  const std::string p = form(path);
  const std::string h = form(roots.home);
  const std::string w = form(roots.windows);
  constexpr std::string_view temp = "\\temp\\";
  constexpr std::string_view update_downloads = "\\softwaredistribution\\download";
  constexpr std::string_view delivery_cache =
      "\\serviceprofiles\\networkservice\\appdata\\local\\microsoft\\windows\\deliveryoptimization";

  std::vector<std::string> drive_texts;
  for (const auto& root : roots.drives) {
    std::string r = form(root);
    while (!r.empty() && r.back() == '\\') r.pop_back();
    drive_texts.push_back(std::move(r));
  }
  auto inside_a_drive = [&] {
    return std::any_of(drive_texts.begin(), drive_texts.end(), [&](const std::string& r) {
      return !r.empty() && p.size() >= r.size() + 2 && starts_with(p, r) && p[r.size()] == '\\';
    });
  };
  bool candidate = starts_with(p, h + "\\") || starts_with_named(p, w, temp) || inside_a_drive() ||
                   is_or_inside_named(p, w, update_downloads) || is_or_inside_named(p, w, delivery_cache);
  return candidate && p != h && p.size() > 3 && p != w;
}

bool is_within_allowed_roots(const platform::Environment& env, std::string_view path, std::string_view home,
                             const std::vector<std::string>& roots) {
  return inside_allowed_roots(path, {std::string(home), windows_folder(env), roots}, false);
}

}  // namespace kelpa
