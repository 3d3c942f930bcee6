// Docker Desktop's build cache and dangling images: measured and freed through docker.exe at its one
// fixed place, never found on PATH.
//   parse_docker_size("1.2GB")   => 1200000000
//   parse_docker_size(" 3 MB ")  => 3000000
//   parse_docker_size("1.5KiB")  => 0 (an unknown unit counts nothing)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view kDockerProgram = "C:\\Program Files\\Docker\\Docker\\resources\\bin\\docker.exe";

inline constexpr std::string_view kDockerBuildCachePath = "docker://builder";
inline constexpr std::string_view kDockerImagesPath = "docker://dangling-images";

uint64_t parse_docker_size(std::string_view text);

// docker.exe's standard output when it ends by itself with exit code 0 within the time-out and
// prints valid UTF-8; nullopt for every other way a run can go (absent, no start, non-zero exit,
// killed at the time-out).
std::optional<std::string> run_docker(const platform::Platform& platform, const std::vector<std::string>& args,
                                      uint64_t timeout_seconds);

ScanCategory scan_docker(const platform::Platform& platform);

}  // namespace kelpa
