// Frees Docker's build cache or its dangling images through Docker's own prune commands, counting
// the bytes Docker reports as reclaimed.
//   "docker://builder"         => builder prune -f
//   "docker://dangling-images" => image prune -f
//   any other "docker://" path => "Unrecognised Docker item.", nothing started
#pragma once

#include <string_view>

#include "clean/clean_result.h"
#include "platform/platform.h"

namespace kelpa {

RemovalOutcome remove_docker_item(const platform::Platform& platform, std::string_view path);

}  // namespace kelpa
