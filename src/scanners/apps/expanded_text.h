// Environment variables in a text as Windows expands them in a REG_EXPAND_SZ value.
//   "%LOCALAPPDATA%\\Volta\\bin" => "C:\\Users\\ana\\AppData\\Local\\Volta\\bin"
//   "C:\\Tools"                  => "C:\\Tools"
//   "%UNSET%\\x" or "50%"         => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace kelpa {

// Every %NAME% replaced by the variable's value; nullopt for a '%' without its partner or a
// variable that is not set.
std::optional<std::string> expand_variables(const platform::Environment& env, std::string_view text);

}  // namespace kelpa
