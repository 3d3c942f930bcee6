// The registry a kelpa-invoke run sees, seeded by a test: on POSIX the stand-in's file in the
// local data folder the tool is given (XDG_DATA_HOME), on Windows the real keys of the current
// user, whose values this test set are removed again when it ends. On Windows every test process
// shares those keys, so one HostRegistry at a time exists machine-wide: a second waits for the first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace kelpa::testing {

class HostRegistry {
 public:
  explicit HostRegistry(std::string data_home);
  ~HostRegistry();
  HostRegistry(const HostRegistry&) = delete;
  HostRegistry& operator=(const HostRegistry&) = delete;

  // A value under HKEY_CURRENT_USER, its key created when missing.
  void set(const std::string& key, const platform::RegistryValue& value);
  // The value as the tool would read it now; nullopt when it is not there.
  std::optional<platform::RegistryValue> get(const std::string& key, const std::string& name) const;

 private:
  std::string data_home_;
  std::vector<std::pair<std::string, platform::RegistryValue>> set_;
  void* lock_ = nullptr;  // the machine-wide mutex held while this lives (Windows only)
};

}  // namespace kelpa::testing
