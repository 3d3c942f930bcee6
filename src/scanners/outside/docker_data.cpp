#include "scanners/outside/docker_data.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/tool_output.h"
#include "platform/utf8.h"
#include "scanners/described_item.h"

namespace kelpa {
namespace {

// Each docker query gets this many seconds; run_docker converts it to milliseconds.
constexpr uint64_t kQueryTimeoutSeconds = 10;

struct DockerItem {
  std::string_view name;
  std::string_view path;
  Reclaim reclaim;
};
constexpr DockerItem kBuildCache{"Docker Build Cache", kDockerBuildCachePath, Reclaim::Costly};
constexpr DockerItem kDanglingImages{"Unused Docker Images", kDockerImagesPath, Reclaim::Free};

// The whole text must be a decimal number; strtod alone would also take hex, "inf" and "nan".
std::optional<double> parse_decimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // At least one digit must appear and the scan must reach the end. "5", ".5" and "5." pass; ".",
  // "1e3" and "0x1" fail. strtod is thus given only text it consumes whole.
  if (digits == 0 || i != text.size()) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Matching ignores case and uses powers of ten. No unit or "B" gives 1, and "kb" gives 1000. Any
// other unit, such as "KiB", gives 0, which zeroes the size.
uint64_t unit_multiplier(std::string_view unit) {
  std::string upper;
  for (char c : unit) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (upper.empty() || upper == "B") return 1;
  if (upper == "KB") return 1'000;
  if (upper == "MB") return 1'000'000;
  if (upper == "GB") return 1'000'000'000;
  if (upper == "TB") return 1'000'000'000'000;
  return 0;
}

// Each line that parses as a JSON object, in order; the others are passed over.
template <typename Visit>
void for_each_json_object(std::string_view output, Visit visit) {
  // A line that does not parse as an object is skipped; a visitor returning false ends the walk
  // early.
  for (auto line : output_lines(output)) {
    Json value = parse_json_or_discard(line);
    if (value.is_object() && !visit(value)) return;
  }
}

uint64_t dangling_images_size(const platform::Platform& platform) {
  // A failed run counts zero bytes. A row without a string Size adds nothing.
  auto output = run_docker(platform, {"images", "--filter", "dangling=true", "--format", "{{json .}}"},
                           kQueryTimeoutSeconds);
  uint64_t total = 0;
  if (!output) return total;
  for_each_json_object(*output, [&](const Json& row) {
    auto size = row.find("Size");
    if (size != row.end() && size->is_string()) total += parse_docker_size(size->get<std::string>());
    return true;
  });
  return total;
}

uint64_t build_cache_size(std::string_view disk_usage) {
  uint64_t size = 0;
  for_each_json_object(disk_usage, [&](const Json& row) {
    auto type = row.find("Type");
    // Rows of other types are passed over. The first "Build Cache" row ends the walk whether or
    // not its Reclaimable value is usable.
    if (type == row.end() || !type->is_string() || type->get<std::string>() != "Build Cache") return true;
    auto reclaimable = row.find("Reclaimable");
    if (reclaimable != row.end() && reclaimable->is_string()) {
      std::string_view text = reclaimable->get_ref<const std::string&>();
      // Only the text before the first space is parsed, so anything printed after the amount is
      // ignored.
      size = parse_docker_size(text.substr(0, text.find(' ')));
    }
    return false;
  });
  return size;
}

ScanItem docker_item(const DockerItem& item, uint64_t size) {
  std::string name(item.name), path(item.path);
  // The single row repeats the item's name, path and size.
  return described_item(name, path, size, {SubItem{name, path, size, "directory", ""}}, item.reclaim);
}

}  // namespace

// The number ends at the first letter: "1.2GB" splits into "1.2" and "GB", giving 1.2 × 10^9 =
// 1200000000. Negative, zero or NaN products give 0. Products at or above 2^64 are clamped to the
// maximum, since converting them would be undefined.
uint64_t parse_docker_size(std::string_view text) {
  text = trim_space(text);
  size_t letter = 0;
  while (letter < text.size() && !std::isalpha(static_cast<unsigned char>(text[letter]))) ++letter;
  auto number = parse_decimal(trim_space(text.substr(0, letter)));
  if (!number) return 0;
  double product = *number * static_cast<double>(unit_multiplier(trim_space(text.substr(letter))));
  if (std::isnan(product) || product <= 0) return 0;
  if (product >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(product);
}

std::optional<std::string> run_docker(const platform::Platform& platform, const std::vector<std::string>& args,
                                      uint64_t timeout_seconds) {
  // When docker.exe is absent, no process is started at all.
  if (!platform.fs.metadata(kDockerProgram, true)) return std::nullopt;
  auto run = platform.processes.run(kDockerProgram, args, timeout_seconds * 1000);
  if (!run || run->exit_code != 0 || !platform::is_valid_utf8(run->out)) return std::nullopt;
  return std::move(run->out);
}

ScanCategory scan_docker(const platform::Platform& platform) {
  ScanCategory category;
  auto disk_usage = run_docker(platform, {"system", "df", "--format", "{{json .}}"}, kQueryTimeoutSeconds);
  if (!disk_usage) return category;
  // The images query runs only after "system df" succeeded.
  uint64_t images = dangling_images_size(platform);
  uint64_t build_cache = build_cache_size(*disk_usage);
  // Items are added build cache first, then images; a zero size adds no item.
  for (auto [item, size] : {std::pair{kBuildCache, build_cache}, std::pair{kDanglingImages, images}}) {
    if (size == 0) continue;
    category.items.push_back(docker_item(item, size));
    category.size += size;
  }
  return category;
}

}  // namespace kelpa
