// The item description catalogue: a display name, matched exactly, to its fixed explanation.
#pragma once

#include <optional>
#include <string_view>

namespace kelpa {

std::optional<std::string_view> item_description(std::string_view name);

}  // namespace kelpa
