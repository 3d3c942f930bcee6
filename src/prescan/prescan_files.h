// The two files of the folder-size cache in the local data folder: "prescan_config.json" (the
// on/off setting, pretty-printed) and "prescan_cache.json" (every entry, compact). Both are read
// once at start-up and written whole through a temporary file, so a failed write keeps the last
// good file.
//   prescan_config_text(false)                 => "{\n  \"prescanEnabled\": false\n}"
//   prescan_cache_text({{"C:\\u", {5, 9, 8}}}) => {"dirs":{"C:\\u":{"sz":5,"at":9,"mt":8}}}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "prescan/prescan_state.h"

namespace kelpa {

// The setting a config file holds: true when the text leaves it out; nullopt when the text is
// malformed, is no object, repeats the key or holds anything but true or false.
std::optional<bool> prescan_enabled_from_text(std::string_view text);
std::string prescan_config_text(bool enabled);

// The whole file or nothing: nullopt for text that does not parse, has a field of the wrong type or
// missing, repeats a field within the top object, an entry or a row, holds a folder with more
// rows than any save writes, names a row with anything but one plain name (a separator, "." or
// "..", a control character, more than 255 UTF-16 units), nests deeper than kMaxJsonDepth, or
// carries anything after its closing brace. A folder key that stands
// twice takes its later value.
std::optional<CacheMap> parse_prescan_cache(std::string_view text);
std::string prescan_cache_text(const CacheMap& cache);

}  // namespace kelpa
