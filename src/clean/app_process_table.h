// Which programs' processes stand behind an item's display name (its categoryName), for telling
// whether the app whose caches would be removed is running.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kelpa {

// Unused slots are empty texts.
struct AppProcesses {
  std::array<std::string_view, 4> display_names;
  std::array<std::string_view, 10> process_names;  // normalised: lower-case ASCII letters and digits
};

std::span<const AppProcesses> app_process_table();

}  // namespace kelpa
