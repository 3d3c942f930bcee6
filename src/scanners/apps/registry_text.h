// The text of a string value as the registry stores it (UTF-16LE): an odd last byte ignored,
// unpaired surrogates replaced by U+FFFD, the terminating NULs dropped.
//   REG_SZ bytes 43 00 3a 00 5c 00 00 00  => "C:\\"
//   REG_DWORD                            => nullopt
#pragma once

#include <optional>
#include <string>

#include "platform/registry.h"

namespace kelpa {

// nullopt unless the value is REG_SZ or REG_EXPAND_SZ (whose variables stay as written).
std::optional<std::string> registry_text(const platform::RegistryValue& value);

}  // namespace kelpa
