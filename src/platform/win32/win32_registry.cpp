/*
 * Reads and edits registry keys under the current-user or local-machine root through the wide
 * Win32 registry calls. OpenKey holds each key and closes its handle when destroyed, so each
 * Win32Registry call opens, reads and closes its key before returning. open_user_key instead
 * returns a Win32RegistryKey that keeps its key open until that object is destroyed. Listings go
 * through enumerate, which queries the key's largest name and data sizes again before each read,
 * so buffers keep up with a key that changes during the listing.
 */
#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {
namespace {

// Registry calls return their error code rather than setting the thread's last error, so the code
// goes straight to io_error_from_code.
IoError status_error(LSTATUS code) { return io_error_from_code(static_cast<unsigned long>(code)); }

// Any root other than CurrentUser maps to HKEY_LOCAL_MACHINE.
HKEY root_key(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// An open key, closed when this ends.
class OpenKey {
 public:
  OpenKey() = default;
  // Copying is deleted so one handle is never closed by two destructors.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  LSTATUS open(HKEY root, std::string_view path, REGSAM access) {
    return RegOpenKeyExW(root, widen(path).c_str(), 0, access, &key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The longest value name and data, and subkey name, the key holds now (in wide characters and bytes).
struct KeySizes {
  DWORD subkey_name = 0;
  DWORD value_name = 0;
  DWORD data = 0;
};

// The maxima that RegQueryInfoKeyW reports count names without their terminating null, which is
// why the enumeration buffers add one character.
LSTATUS key_sizes(HKEY key, KeySizes& sizes) {
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &sizes.subkey_name, nullptr, nullptr,
                          &sizes.value_name, &sizes.data, nullptr, nullptr);
}

Expected<RegistryValue, IoError> query_value(HKEY key, std::string_view name) {
  std::wstring wide = widen(name);
  // Starts with 256 bytes. A 1000-byte value answers ERROR_MORE_DATA with got set to 1000, so the
  // next pass allocates exactly 1000; if got is not larger, the buffer doubles instead.
  for (DWORD size = 256;;) {
    std::string data(size, '\0');
    DWORD type = 0, got = size;
    LSTATUS status = RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (status == ERROR_MORE_DATA) {
      size = got > size ? got : size * 2;
      continue;
    }
    if (status != ERROR_SUCCESS) return status_error(status);
    // Trims to the bytes written; string data keeps any terminating null the value stores.
    data.resize(got);
    return RegistryValue{std::string(name), type, std::move(data)};
  }
}

class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(std::unique_ptr<OpenKey> key) : key_(std::move(key)) {}
  Expected<RegistryValue, IoError> value(std::string_view name) const override {
    return query_value(key_->get(), name);
  }
  std::optional<IoError> delete_value(std::string_view name) override {
    LSTATUS status = RegDeleteValueW(key_->get(), widen(name).c_str());
    if (status != ERROR_SUCCESS) return status_error(status);
    return std::nullopt;
  }

 private:
  std::unique_ptr<OpenKey> key_;
};

// Calls `step` for each index of an enumeration until the key says there are no more: a step that
// fails is passed over, and one whose buffer the key outgrew meanwhile is tried again with the
// key's new sizes.
template <class Step>
void enumerate(HKEY key, Step step) {
  constexpr int kAttemptsPerIndex = 3;
  for (DWORD index = 0;; ++index) {
    LSTATUS status = ERROR_MORE_DATA;
    // A value that grew between the size query and the read answers ERROR_MORE_DATA again; after
    // three such answers the index is left with that status.
    for (int attempt = 0; attempt < kAttemptsPerIndex && status == ERROR_MORE_DATA; ++attempt) {
      KeySizes sizes;
      // A failed size query ends the whole enumeration, and the caller keeps what its step
      // gathered so far.
      if (key_sizes(key, sizes) != ERROR_SUCCESS) return;
      status = step(index, sizes);
    }
    if (status == ERROR_NO_MORE_ITEMS) return;
  }
}

}  // namespace

// Only a failed open fails the call; entries whose read fails are left out of the list.
Expected<std::vector<RegistryValue>, IoError> Win32Registry::values(RegistryRoot root, std::string_view path) const {
  OpenKey key;
  if (LSTATUS status = key.open(root_key(root), path, KEY_READ); status != ERROR_SUCCESS) return status_error(status);
  std::vector<RegistryValue> values;
  enumerate(key.get(), [&](DWORD index, const KeySizes& sizes) {
    std::wstring name(sizes.value_name + 1, L'\0');
    std::string data(sizes.data, '\0');
    // name_length goes in as the buffer's characters, null included, and comes back as the name's
    // length without it; data_size goes in and comes back in bytes.
    DWORD name_length = static_cast<DWORD>(name.size()), type = 0, data_size = sizes.data;
    LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &data_size);
    if (status == ERROR_SUCCESS) {
      name.resize(name_length);
      data.resize(data_size);
      values.push_back({narrow(name), type, std::move(data)});
    }
    return status;
  });
  return values;
}

Expected<std::vector<std::string>, IoError> Win32Registry::subkeys(RegistryRoot root, std::string_view path) const {
  OpenKey key;
  if (LSTATUS status = key.open(root_key(root), path, KEY_READ); status != ERROR_SUCCESS) return status_error(status);
  std::vector<std::string> names;
  enumerate(key.get(), [&](DWORD index, const KeySizes& sizes) {
    std::wstring name(sizes.subkey_name + 1, L'\0');
    DWORD name_length = static_cast<DWORD>(name.size());
    LSTATUS status = RegEnumKeyExW(key.get(), index, name.data(), &name_length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) {
      name.resize(name_length);
      names.push_back(narrow(name));
    }
    return status;
  });
  return names;
}

Expected<RegistryValue, IoError> Win32Registry::value(RegistryRoot root, std::string_view path,
                                                      std::string_view name) const {
  OpenKey key;
  if (LSTATUS status = key.open(root_key(root), path, KEY_READ); status != ERROR_SUCCESS) return status_error(status);
  return query_value(key.get(), name);
}

// The key is opened with the right to set values so the returned object can delete them.
Expected<std::unique_ptr<RegistryKey>, IoError> Win32Registry::open_user_key(std::string_view path) {
  auto key = std::make_unique<OpenKey>();
  if (LSTATUS status = key->open(HKEY_CURRENT_USER, path, KEY_READ | KEY_SET_VALUE); status != ERROR_SUCCESS) {
    return status_error(status);
  }
  return std::unique_ptr<RegistryKey>(std::make_unique<Win32RegistryKey>(std::move(key)));
}

}  // namespace kelpa::platform
