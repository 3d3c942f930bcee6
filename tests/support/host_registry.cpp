/*
 * Seeds and reads registry values under HKEY_CURRENT_USER for a test, in one of two ways chosen at
 * compile time. On Windows it writes the real keys through the Win32 registry calls. It holds a
 * named machine-wide mutex from construction to destruction and deletes each value it set when
 * destroyed. Elsewhere it rewrites a JSON file below the data folder, with one array of values per
 * key path and each value's data stored as lowercase hex. Both record each value they write in
 * set_, in call order.
 */
#include "support/host_registry.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/utf8.h"

namespace kelpa::testing {
namespace {

#ifdef _WIN32
// wchar_t is 16 bits on Windows, so each UTF-16 unit copies across unchanged.
std::wstring wide(const std::string& text) {
  std::u16string units = platform::utf8_to_utf16(text);
  return std::wstring(units.begin(), units.end());
}
#else
// Each byte becomes two lowercase hex digits, high nibble first. Byte 200 gives 200 >> 4 = 12 →
// 'c' and 200 & 15 = 8 → '8', so "c8".
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(digits[static_cast<unsigned char>(c) & 15]);
  }
  return out;
}

std::filesystem::path file_of(const std::string& data_home) {
  return std::filesystem::path(data_home) / "com.kelpa.app/registry.json";
}

// A missing or unreadable file reads as an empty object, so the first set starts a fresh document.
// Text that is not JSON makes parse throw.
nlohmann::ordered_json read_file(const std::string& data_home) {
  std::ifstream in(file_of(data_home));
  if (!in) return nlohmann::ordered_json::object();
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::ordered_json::parse(text.str());
}
#endif

}  // namespace

#ifdef _WIN32
HostRegistry::HostRegistry(std::string data_home) : data_home_(std::move(data_home)) {
  lock_ = CreateMutexW(nullptr, FALSE, L"Local\\KelpaTestRegistry");
  // An abandoned mutex is ours as well: its earlier owner ended without cleaning up after itself.
  if (lock_) WaitForSingleObject(lock_, INFINITE);
}

// Only the values this object set are deleted; keys that set created stay behind. A key that no
// longer opens is skipped.
HostRegistry::~HostRegistry() {
  for (const auto& [key, value] : set_) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) continue;
    RegDeleteValueW(handle, wide(value.name).c_str());
    RegCloseKey(handle);
  }
  if (lock_) {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }
}

void HostRegistry::set(const std::string& key, const platform::RegistryValue& value) {
  HKEY handle = nullptr;
  // When a key cannot be created or opened, set returns without writing and the value is not added
  // to set_, so the destructor leaves it alone.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(handle, wide(value.name).c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                 static_cast<DWORD>(value.data.size()));
  RegCloseKey(handle);
  set_.emplace_back(key, value);
}

std::optional<platform::RegistryValue> HostRegistry::get(const std::string& key, const std::string& name) const {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
  // Data is read into a 4096-byte buffer; a value larger than that makes the query fail and comes
  // back as nullopt.
  std::string data(4096, '\0');
  DWORD type = 0, size = static_cast<DWORD>(data.size());
  LSTATUS status = RegQueryValueExW(handle, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                    &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return std::nullopt;
  // size now holds the byte count actually stored, so the buffer is cut to it.
  data.resize(size);
  return platform::RegistryValue{name, type, data};
}
#else
HostRegistry::HostRegistry(std::string data_home) : data_home_(std::move(data_home)) {}

HostRegistry::~HostRegistry() = default;

void HostRegistry::set(const std::string& key, const platform::RegistryValue& value) {
  auto document = read_file(data_home_);
  // operator[] inserts null for a key path not yet in the file, and that null is turned into an
  // empty array. A value whose name is already there is appended again, not replaced.
  auto& values = document["HKEY_CURRENT_USER\\" + key];
  if (values.is_null()) values = nlohmann::ordered_json::array();
  values.push_back({{"name", value.name}, {"type", value.type}, {"data", hex(value.data)}});
  // The folder is made first so that a set into an empty data home can write the file.
  std::filesystem::create_directories(file_of(data_home_).parent_path());
  std::ofstream(file_of(data_home_)) << document.dump(2);
  set_.emplace_back(key, value);
}

std::optional<platform::RegistryValue> HostRegistry::get(const std::string& key, const std::string& name) const {
  auto document = read_file(data_home_);
  auto values = document.find("HKEY_CURRENT_USER\\" + key);
  if (values == document.end()) return std::nullopt;
  // The file only confirms that some value of this name exists under the key. The value returned
  // is the first one set_ recorded for that key and name.
  for (const auto& v : *values) {
    if (v["name"] == name) {
      for (const auto& [k, original] : set_) {
        if (k == key && original.name == name) return original;
      }
    }
  }
  return std::nullopt;
}
#endif

}  // namespace kelpa::testing
