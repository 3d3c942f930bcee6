// Which tools the projects under the scanned roots run through files of their own: a wrapper
// script at a project's top, or one folder down where an app keeps its native build.
//   projects {"C:\\p\\shop"} holding "android\\gradlew"; names {"gradlew", "mvnw"} => {"gradlew"}
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/progress.h"

namespace kelpa {

// The names of `names` that some project holds at its top or in a folder directly below it, names
// compared as Windows does (letter case ignored). Links are not looked into; stops once the scan is
// cancelled.
std::vector<std::string_view> names_in_projects(const platform::FileSystem& fs,
                                                const std::vector<std::string>& projects,
                                                std::span<const std::string_view> names, ProgressContext& context);

}  // namespace kelpa
