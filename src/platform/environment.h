// The process environment's variables, read only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // nullopt when the variable is unset or its value is not valid text; "" when set but empty. An
  // unset variable is an answer, not a failure.
  virtual std::optional<std::string> var(std::string_view name) const = 0;
};

}  // namespace kelpa::platform
