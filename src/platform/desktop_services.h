// What the desktop offers a program: start at login, notifications and the power source.
#pragma once

#include <optional>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// Start at login, launching the program with "--hidden".
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual Expected<bool, IoError> is_enabled() const = 0;
  // A failure's description is the text the user is shown.
  [[nodiscard]] virtual std::optional<IoError> enable() = 0;
  [[nodiscard]] virtual std::optional<IoError> disable() = 0;
};

LoginItem& refusing_login_item();

// Desktop notifications: one toast with a title and a body. Callers ignore a failure, but a host
// without the service says so rather than pretending to have shown it.
class Notifier {
 public:
  virtual ~Notifier() = default;
  [[nodiscard]] virtual std::optional<IoError> show(std::string_view title, std::string_view body) = 0;
};

Notifier& refusing_notifier();

// Where the machine draws its power from, as GetSystemPowerStatus's ACLineStatus tells it.
enum class PowerSource { Mains, Battery, Unknown };

class PowerSupply {
 public:
  virtual ~PowerSupply() = default;
  // Unknown when the system cannot tell, or the call fails.
  virtual PowerSource source() const = 0;
};

PowerSupply& unknown_power_supply();

}  // namespace kelpa::platform
