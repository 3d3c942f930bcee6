// The item description catalogue: a display name, matched exactly, to its fixed explanation. The
// answer refers to constant text that lives for the whole run; nothing is allocated.
//   item_description("npm Cache")  => "npm's download cache of JavaScript packages. Safe to remove. ..."
//   item_description("npm cache")  => nullopt (case counts; no trimming, no prefix match)
//   item_description("Trae CN")    => the very text of "Trae"
#pragma once

#include <optional>
#include <string_view>

namespace kelpa {

std::optional<std::string_view> item_description(std::string_view name);

}  // namespace kelpa
