// The Windows registry: read both hives Kelpa knows, change only the current user's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace kelpa::platform {

// The registry's two hives that Kelpa knows. Only the current user's is ever changed.
enum class RegistryRoot { CurrentUser, LocalMachine };

// Value types as the registry stores them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// One value as read: its name, its type and its data bytes unchanged (strings are UTF-16LE,
// usually with their terminating NUL).
struct RegistryValue {
  std::string name;
  uint32_t type = 0;
  std::string data;
};

// A key under HKEY_CURRENT_USER opened to read and delete its values; closed when this ends.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // NotFound when the value is not there.
  virtual Expected<RegistryValue, IoError> value(std::string_view name) const = 0;
  [[nodiscard]] virtual std::optional<IoError> delete_value(std::string_view name) = 0;
};

// Key paths are relative to their root ("Software\\Microsoft\\..."); names compare case-blind.
class Registry {
 public:
  virtual ~Registry() = default;
  // Every value of a key in enumeration order, a value that cannot be read passed over; the error
  // when the key cannot be opened for reading.
  virtual Expected<std::vector<RegistryValue>, IoError> values(RegistryRoot root, std::string_view key) const = 0;
  // The names of a key's direct subkeys in enumeration order, unreadable ones passed over.
  virtual Expected<std::vector<std::string>, IoError> subkeys(RegistryRoot root, std::string_view key) const = 0;
  virtual Expected<RegistryValue, IoError> value(RegistryRoot root, std::string_view key,
                                                 std::string_view name) const = 0;
  // The one way to change the registry, and only the current user's hive.
  virtual Expected<std::unique_ptr<RegistryKey>, IoError> open_user_key(std::string_view key) = 0;
};

Registry& refusing_registry();

}  // namespace kelpa::platform
