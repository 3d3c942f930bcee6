/*
 * Maps a Docker item path to its prune command, runs Docker with it, and books as freed the size
 * Docker prints after its reclaimed-space label.
 */
#include "clean/docker_removal.h"

#include "base/tool_output.h"
#include "scanners/outside/docker_data.h"

namespace kelpa {
namespace {

// The prune may run up to 600 seconds, the limit handed to run_docker.
constexpr uint64_t kPruneTimeoutSeconds = 600;
constexpr std::string_view kReclaimedLabel = "Total reclaimed space:";

}  // namespace

RemovalOutcome remove_docker_item(const platform::Platform& platform, std::string_view path) {
  std::vector<std::string> prune;
  if (path == kDockerImagesPath) {
    prune = {"image", "prune", "-f"};
  } else if (path == kDockerBuildCachePath) {
    prune = {"builder", "prune", "-f"};
  } else {
    return RemovalOutcome::failed("Unrecognised Docker item.");
  }
  auto output = run_docker(platform, prune, kPruneTimeoutSeconds);
  if (!output) return RemovalOutcome::failed("Docker didn't respond. Start Docker Desktop, then clean again.");
  for (auto line : output_lines(*output)) {
    if (line.starts_with(kReclaimedLabel)) {
      return RemovalOutcome::freed(parse_docker_size(line.substr(kReclaimedLabel.size())));
    }
  }
  // A prune that printed no reclaimed line still succeeded, so it is booked as freeing nothing.
  return RemovalOutcome::freed(0);
}

}  // namespace kelpa
