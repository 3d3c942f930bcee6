// The Linux stand-in for the registry: one JSON file, "registry.json" in the local data folder,
// that tests seed. Each key is listed under its full name with its values in order, each value's
// data as the hex of its bytes:
//   {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run":
//      [{"name": "Old", "type": 1, "data": "43003a005c000000"}]}
// A key exists when it is listed or a listed key lies below it. Key and value names compare
// case-blind, as the registry compares them. The file is read afresh on every call and, when a
// value is deleted, written whole to a temporary file that then replaces it, the file's lock
// ("registry.json.lock") held from that read to the end of the write. No file: no keys.
#pragma once

#include "platform/io_error.h"
#include "platform/local_data.h"
#include "platform/registry.h"

namespace kelpa::platform {

class PosixRegistry final : public Registry {
 public:
  explicit PosixRegistry(const LocalData& local_data) : local_data_(local_data) {}
  Expected<std::vector<RegistryValue>, IoError> values(RegistryRoot root, std::string_view key) const override;
  Expected<std::vector<std::string>, IoError> subkeys(RegistryRoot root, std::string_view key) const override;
  Expected<RegistryValue, IoError> value(RegistryRoot root, std::string_view key, std::string_view name) const override;
  Expected<std::unique_ptr<RegistryKey>, IoError> open_user_key(std::string_view key) override;

 private:
  const LocalData& local_data_;
};

}  // namespace kelpa::platform
