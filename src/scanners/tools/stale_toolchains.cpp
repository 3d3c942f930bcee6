#include "scanners/tools/stale_toolchains.h"

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scan/walkers.h"
#include "scanners/outside/outside_tool.h"

namespace kelpa {
namespace {

constexpr std::string_view kWhitespace = " \t\n\r\f\v";

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

bool extends(std::string_view longer, std::string_view prefix) {
  return longer.size() > prefix.size() && longer.starts_with(prefix) && longer[prefix.size()] == '-';
}

constexpr std::string_view kExplanation =
    "An installed Rust toolchain that is not your default and is not pinned by any project. Safe to remove. Your "
    "default toolchain and everything using it are untouched; reinstall later with `rustup toolchain install` if "
    "you need it again.";

}  // namespace

std::optional<std::vector<std::string>> pinned_toolchains(std::string_view default_output,
                                                          std::string_view override_output) {
  std::string text = platform::to_valid_utf8(default_output);
  std::string_view rest = trimmed(text);
  if (rest.empty()) return std::nullopt;
  std::vector<std::string> pinned{std::string(rest.substr(0, rest.find_first_of(kWhitespace)))};
  std::string listing = platform::to_valid_utf8(override_output);
  std::string_view lines = listing;
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    size_t tab = line.rfind('\t');
    std::string_view name = trimmed(tab == std::string_view::npos ? line : line.substr(tab + 1));
    if (!name.empty()) pinned.emplace_back(name);
  }
  return pinned;
}

bool is_pinned(std::string_view name, const std::vector<std::string>& pinned) {
  for (const auto& p : pinned) {
    if (name == p || extends(name, p) || extends(p, name)) return true;
  }
  return false;
}

ScanCategory scan_stale_toolchains(const platform::Platform& platform, std::string_view home,
                                   ProgressContext& context) {
  ScanCategory category;
  const std::string folder = win_path::join(home, ".rustup/toolchains");
  auto meta = platform.fs.metadata(folder, true);
  if (!meta || !meta->is_directory() || context.cancelled()) return category;
  auto answer = run_outside_tool(platform.processes, "rustup", {"default"});
  if (!answer || answer->exit_code != 0) return category;
  auto overrides = run_outside_tool(platform.processes, "rustup", {"override", "list"});
  auto pinned = pinned_toolchains(answer->out, overrides ? overrides->out : std::string());
  if (!pinned) return category;

  std::vector<std::string> names;
  auto listing = platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) { names.push_back(entry.name); });
  if (listing) return category;
  for (const auto& name : names) {
    if (context.cancelled()) break;
    const std::string path = win_path::join(folder, name);
    auto entry = platform.fs.metadata(path, true);
    if (!entry || !entry->is_directory() || is_pinned(name, *pinned)) continue;
    uint64_t size = dir_size_with_progress(platform, path, context, 0, false).bytes;
    if (size == 0) continue;
    std::string shown = platform::to_valid_utf8(name);
    category.items.push_back({"Rust toolchain: " + shown,
                              path,
                              size,
                              {{shown, path, size, "directory", ""}},
                              std::string(kExplanation),
                              Reclaim::Costly});
  }
  sort_items_by_size(category.items);
  for (const auto& item : category.items) category.size += item.size;
  return category;
}

}  // namespace kelpa
