/*
 * Checks that the .rustup\toolchains folder exists, then asks rustup for its default and its
 * overrides, and reads the toolchain files of the projects. Every folder entry that matches none
 * of these becomes an item. pinned_toolchains and is_pinned compare entries against rustup's
 * answers. toolchain_file_channel and names_toolchain compare them against project files, where
 * the host triple from settings.toml decides which suffixed names a channel covers. Linked
 * toolchains are measured as the link alone, and the items are sorted by size before they are
 * summed.
 */
#include "scanners/tools/stale_toolchains.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scan/size_rules.h"
#include "scan/walkers.h"
#include "scanners/outside/outside_tool.h"

namespace kelpa {
namespace {

constexpr std::string_view kWhitespace = " \t\n\r\f\v";

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  // Once a non-whitespace character exists, find_last_not_of cannot return npos, so the length is
  // always positive.
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

bool extends(std::string_view longer, std::string_view prefix) {
  // extends("1.75-x86_64-pc-windows-msvc", "1.75") is true, while "1.750" and an equal "1.75" are
  // not, so a version is never matched by a longer number.
  return longer.size() > prefix.size() && longer.starts_with(prefix) && longer[prefix.size()] == '-';
}

constexpr std::string_view kExplanation =
    "An installed Rust toolchain that is not your default and is not pinned by any project. Safe to remove. Your "
    "default toolchain and everything using it are untouched; reinstall later with `rustup toolchain install` if "
    "you need it again.";
constexpr std::string_view kLinkedExplanation =
    "A Rust toolchain linked to a build of your own (`rustup toolchain link`) that is not your default and is not "
    "pinned by any project. Removing it takes away only the link: the build it points to stays where it is, with "
    "all its bytes, and `rustup toolchain link` adds it again.";

// A toolchain file and the manager's settings hold a few lines; a longer file is no such file.
constexpr size_t kMaxToolchainFileBytes = 64 * 1024;

// The toolchain files a project folder may hold, the older name first; the manager reads either.
constexpr std::array<std::pair<std::string_view, bool>, 2> kToolchainFiles = {
    {{"rust-toolchain", false}, {"rust-toolchain.toml", true}}};

std::vector<std::string> project_channels(const platform::FileSystem& fs, const std::vector<std::string>& projects,
                                          ProgressContext& context) {
  std::vector<std::string> channels;
  for (const auto& project : projects) {
    if (context.cancelled()) break;
    // Both files are read, so a project holding both contributes two channels.
    for (const auto& [file, toml_name] : kToolchainFiles) {
      auto content = fs.read_file(win_path::join(project, file), kMaxToolchainFileBytes);
      if (!content) continue;
      if (auto channel = toolchain_file_channel(*content, toml_name)) channels.push_back(std::move(*channel));
    }
  }
  return channels;
}

// The triple the manager installs channels for, from its settings; empty when they do not say.
std::string host_triple(const platform::FileSystem& fs, std::string_view home) {
  auto content = fs.read_file(win_path::join(home, ".rustup/settings.toml"), kMaxToolchainFileBytes);
  if (!content) return {};
  toml::parse_result settings = toml::parse(*content);
  // An unparsable settings file gives an empty host, and then names_toolchain accepts any suffix
  // that does not start with a digit.
  if (!settings) return {};
  return settings.table()["default_host_triple"].value<std::string>().value_or("");
}

}  // namespace

std::optional<std::vector<std::string>> pinned_toolchains(std::string_view default_output,
                                                          std::string_view override_output) {
  std::string text = platform::to_valid_utf8(default_output);
  std::string_view rest = trimmed(text);
  // A default answer with no word makes the whole scan report nothing, because no toolchain could
  // be known to be safe.
  if (rest.empty()) return std::nullopt;
  // "stable-x86_64-pc-windows-msvc (default)" keeps only "stable-x86_64-pc-windows-msvc".
  std::vector<std::string> pinned{std::string(rest.substr(0, rest.find_first_of(kWhitespace)))};
  std::string listing = platform::to_valid_utf8(override_output);
  std::string_view lines = listing;
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    // A last line without a newline is still read, because the rest then becomes empty.
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    size_t tab = line.rfind('\t');
    // "C:\app\t1.75" gives "1.75". A line without a tab is taken whole, and blank lines add
    // nothing.
    std::string_view name = trimmed(tab == std::string_view::npos ? line : line.substr(tab + 1));
    if (!name.empty()) pinned.emplace_back(name);
  }
  return pinned;
}

bool is_pinned(std::string_view name, const std::vector<std::string>& pinned) {
  for (const auto& p : pinned) {
    // The match runs both ways: a pinned "1.75" covers "1.75-x86_64-pc-windows-msvc", and a pinned
    // full name covers a shorter folder name.
    if (name == p || extends(name, p) || extends(p, name)) return true;
  }
  return false;
}

std::optional<std::string> toolchain_file_channel(std::string_view content, bool toml_name) {
  std::string_view text = trimmed(content);
  // After trimming, the older file's content is taken as a bare channel when it holds no newline,
  // '=' or '['. Anything else goes to the TOML parser, which a ".toml" file always does.
  if (!toml_name && !text.empty() && text.find_first_of("\n=[") == std::string_view::npos) return std::string(text);
  toml::parse_result file = toml::parse(content);
  if (!file) return std::nullopt;
  auto channel = file.table()["toolchain"]["channel"].value<std::string>();
  // A channel that is blank after trimming counts as none.
  if (!channel || trimmed(*channel).empty()) return std::nullopt;
  return std::string(trimmed(*channel));
}

bool names_toolchain(std::string_view name, std::string_view channel, std::string_view host) {
  if (name == channel) return true;
  if (!extends(name, channel)) return false;
  std::string_view triple = name.substr(channel.size() + 1);
  // With a known host, only that exact triple counts, so "stable-i686-pc-windows-msvc" is not
  // covered by "stable" on an x86_64 host.
  if (!host.empty()) return triple == host;
  // A triple begins with its architecture, a dated channel's rest with the year.
  return !std::isdigit(static_cast<unsigned char>(triple.front()));
}

ScanCategory scan_stale_toolchains(const platform::Platform& platform, std::string_view home,
                                   const std::vector<std::string>& projects, ProgressContext& context) {
  ScanCategory category;
  const std::string folder = win_path::join(home, ".rustup/toolchains");
  auto meta = platform.fs.metadata(folder, true);
  if (!meta || !meta->is_directory() || context.cancelled()) return category;
  // A rustup that cannot be run or exits with an error reports no toolchains.
  auto answer = run_outside_tool(platform.processes, "rustup", {"default"});
  if (!answer || answer->exit_code != 0) return category;
  // The override list is optional; if it fails, the text is empty and only the default is pinned.
  auto overrides = run_outside_tool(platform.processes, "rustup", {"override", "list"});
  auto pinned = pinned_toolchains(answer->out, overrides ? overrides->out : std::string());
  if (!pinned) return category;
  const std::vector<std::string> channels = project_channels(platform.fs, projects, context);
  // The settings are read only when some project named a channel, since only then is the host
  // consulted.
  const std::string host = channels.empty() ? std::string() : host_triple(platform.fs, home);
  auto pinned_by_project = [&](std::string_view name) {
    return std::any_of(channels.begin(), channels.end(),
                       [&](const std::string& channel) { return names_toolchain(name, channel, host); });
  };

  std::vector<std::string> names;
  auto listing = platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) { names.push_back(entry.name); });
  // A truthy listing result means the folder could not be listed, and then no item is offered.
  if (listing) return category;
  for (const auto& name : names) {
    if (context.cancelled()) break;
    const std::string path = win_path::join(folder, name);
    // The metadata is read without following links, so a linked toolchain shows up as a name
    // surrogate.
    auto entry = platform.fs.metadata(path, false);
    if (!entry || is_pinned(name, *pinned) || pinned_by_project(name)) continue;
    const bool linked = entry->is_name_surrogate();
    if (linked) {
      auto build = platform.fs.metadata(path, true);
      // A link whose target is missing or is not a folder is skipped.
      if (!build || !build->is_directory()) continue;
    } else if (!entry->is_directory()) {
      continue;
    }
    // A clean removes a link without entering it, so only the link's own bytes go.
    uint64_t size = linked ? file_size_on_disk(platform.fs, path, entry->length, entry->allocated)
                           : dir_size_with_progress(platform, path, context, 0, false).bytes;
    // An ordinary folder that measures zero is dropped, but a link is kept even at zero bytes.
    if (size == 0 && !linked) continue;
    std::string shown = platform::to_valid_utf8(name);
    category.items.push_back({"Rust toolchain: " + shown,
                              path,
                              size,
                              {{shown, path, size, "directory", ""}},
                              std::string(linked ? kLinkedExplanation : kExplanation),
                              Reclaim::Costly});
  }
  // Sorting happens before summing; the total does not depend on order.
  sort_items_by_size(category.items);
  for (const auto& item : category.items) category.size += item.size;
  return category;
}

}  // namespace kelpa
