/*
 * Lists the version folders of a NuGet packages folder whose package has no feed behind it. It
 * walks two levels of subfolders that are not links and reads each version's metadata with a size
 * cap. It keeps a folder when that file is missing, cannot be read, or names a source that is not
 * an http or https address.
 */
#include "scanners/locations/nuget_local_packages.h"

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {
namespace {

constexpr std::string_view kMetadata = ".nupkg.metadata";
constexpr size_t kMetadataBytes = 64 * 1024;

std::vector<std::string> own_folders(const platform::FileSystem& fs, const std::string& folder) {
  std::vector<std::string> folders;
  fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.is_directory() && !entry.is_name_surrogate()) folders.push_back(win_path::join(folder, entry.name));
  });
  return folders;
}

bool starts_with_in_any_case(std::string_view text, std::string_view lead) {
  return text.size() >= lead.size() && same_name_in_any_case(text.substr(0, lead.size()), lead);
}

}  // namespace

bool restored_from_feed(std::string_view metadata) {
  const Json parsed = parse_json_or_discard(metadata);
  // Anything that does not parse to a JSON object, or has no string "source", counts as not
  // restored from a feed.
  if (!parsed.is_object()) return false;
  auto source = parsed.find("source");
  if (source == parsed.end() || !source->is_string()) return false;
  const std::string& text = source->get_ref<const std::string&>();
  return starts_with_in_any_case(text, "https://") || starts_with_in_any_case(text, "http://");
}

std::vector<std::string> nuget_packages_from_no_feed(const platform::FileSystem& fs, std::string_view folder,
                                                     ProgressContext& context) {
  std::vector<std::string> found;
  for (const auto& package : own_folders(fs, std::string(folder))) {
    // Cancellation is checked once per package, so a cancelled scan still returns the version
    // folders found so far.
    if (context.cancelled()) break;
    for (auto& version : own_folders(fs, package)) {
      auto text = fs.read_file(win_path::join(version, kMetadata), kMetadataBytes);
      if (!text || !restored_from_feed(*text)) found.push_back(std::move(version));
    }
  }
  return found;
}

}  // namespace kelpa
