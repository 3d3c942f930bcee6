// A relative text from a table or a walk as Windows writes it, for a row's name the page shows:
//   backslashed("Default/Code Cache") => "Default\\Code Cache"
#pragma once

#include <string>
#include <string_view>

#include "base/win_path.h"

namespace kelpa {

inline std::string backslashed(std::string_view relative) { return win_path::join("", relative); }

}  // namespace kelpa
