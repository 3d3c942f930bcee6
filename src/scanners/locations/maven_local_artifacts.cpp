/*
 * Decides whether a Maven version folder holds artifacts that no remote can give back. It works
 * from the file names the caller already listed and does at most one bounded read of
 * _remote.repositories, through the folder the caller still holds open.
 */
#include "scanners/locations/maven_local_artifacts.h"

namespace kelpa {
namespace {

constexpr std::string_view kRemoteRecord = "_remote.repositories";
constexpr size_t kRemoteRecordBytes = 64 * 1024;

bool ends_with_either(std::string_view name, std::string_view a, std::string_view b) {
  return name.ends_with(a) || name.ends_with(b);
}

}  // namespace

bool names_no_remote(std::string_view text) {
  bool any = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    size_t arrow = line.rfind('>');
    if (line.starts_with('#') || arrow == std::string_view::npos || !line.ends_with('=')) continue;
    any = true;
    // The arrow is the last '>' and the line ends with '=', so arrow + 2 equals the size only when
    // nothing lies between them: in "a.jar>=" the '>' is at 5 and the size is 7, which is an empty
    // repository.
    if (arrow + 2 == line.size()) return true;
  }
  // When no line qualified, the record names no remote at all, so a record holding only comments
  // counts as from no remote.
  return !any;
}

bool from_no_remote(const platform::OpenFolder& folder, const std::vector<std::string>& files) {
  bool artifact = false;
  bool recorded = false;
  for (const auto& name : files) {
    artifact = artifact || ends_with_either(name, ".pom", ".jar");
    recorded = recorded || name == kRemoteRecord;
  }
  if (!artifact) return false;
  if (!recorded) return true;
  // A record that cannot be read says nothing of a remote, so the folder counts as none.
  auto text = folder.read_file(kRemoteRecord, kRemoteRecordBytes);
  return !text || names_no_remote(*text);
}

}  // namespace kelpa
