#include "platform/posix/posix_registry.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/app_identity.h"
#include "base/json_depth.h"
#include "platform/posix/host_removal.h"
#include "platform/text_case.h"

namespace kelpa::platform {
namespace {

// The stand-in holds a few keys of the user's; a file past this is no registry it wrote.
constexpr size_t kMaxRegistryFileBytes = 16u << 20;

using Document = Json;

IoError not_found() { return io_error_from_errno(ENOENT); }

std::string full_name(RegistryRoot root, std::string_view key) {
  std::string name = root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  if (!key.empty()) name += "\\" + std::string(key);
  return name;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

// A listed value with a text name, a type that fits 32 bits and hex data; anything else is a value
// that cannot be read.
std::optional<RegistryValue> read_value(const Document& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto name = entry.find("name");
  auto type = entry.find("type");
  auto data = entry.find("data");
  if (name == entry.end() || !name->is_string() || type == entry.end() || !type->is_number_unsigned() ||
      data == entry.end() || !data->is_string() || type->get<uint64_t>() > UINT32_MAX) {
    return std::nullopt;
  }
  auto bytes = from_hex(data->get_ref<const std::string&>());
  if (!bytes) return std::nullopt;
  return RegistryValue{name->get<std::string>(), static_cast<uint32_t>(type->get<uint64_t>()), std::move(*bytes)};
}

// The whole file as it stands now; an empty registry when there is no file.
struct Store {
  std::string path;
  Document document = Document::object();

  static Expected<Store, IoError> load(const LocalData& data) {
    auto folder = data.folder(kAppIdentifier);
    if (!folder) return folder.error();
    Store store{*folder + "/registry.json"};
    auto bytes = data.read_file(store.path, kMaxRegistryFileBytes);
    // A file that is there but cannot be read (a pipe, a device, one past the bound) is refused
    // rather than taken for an empty registry that the next change would write over.
    if (!bytes) {
      if (bytes.error().kind == IoErrorKind::NotFound) return store;
      return io_failure("the registry file cannot be read: " + bytes.error().description);
    }
    bool too_deep = false;
    store.document = parse_json_within_depth(*bytes, kMaxJsonDepth, too_deep);
    if (too_deep) {
      return io_failure("the registry file is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    }
    if (store.document.is_discarded() || !store.document.is_object()) {
      return io_failure("the registry file is not a JSON object");
    }
    return store;
  }

  // The listed values of a key; nullptr when the key is not listed itself.
  Document* listed(const std::string& key) {
    for (auto& [name, entries] : document.items()) {
      if (same_name_in_any_case(name, key) && entries.is_array()) return &entries;
    }
    return nullptr;
  }

  bool exists(const std::string& key) {
    if (listed(key)) return true;
    std::string below = unicode_lower(key) + "\\";
    for (auto& [name, entries] : document.items()) {
      if (unicode_lower(name).starts_with(below)) return true;
    }
    return false;
  }
};

Expected<RegistryValue, IoError> find_value(const LocalData& data, const std::string& key, std::string_view name) {
  auto store = Store::load(data);
  if (!store) return store.error();
  Document* entries = store->listed(key);
  if (!entries) return not_found();
  for (const auto& entry : *entries) {
    auto value = read_value(entry);
    if (value && same_name_in_any_case(value->name, name)) return *value;
  }
  return not_found();
}

class PosixRegistryKey final : public RegistryKey {
 public:
  PosixRegistryKey(const LocalData& data, std::string key) : data_(data), key_(std::move(key)) {}

  Expected<RegistryValue, IoError> value(std::string_view name) const override { return find_value(data_, key_, name); }

  std::optional<IoError> delete_value(std::string_view name) override {
    // Another Kelpa may change the file at the same time: it is read and written again under the
    // file's lock, so neither change undoes the other.
    auto folder = data_.folder(kAppIdentifier);
    if (!folder) return folder.error();
    auto held = data_.lock_file(*folder + "/registry.json.lock");
    if (!held) return held.error();
    auto store = Store::load(data_);
    if (!store) return store.error();
    Document* entries = store->listed(key_);
    if (!entries) return not_found();
    for (auto it = entries->begin(); it != entries->end(); ++it) {
      auto value = read_value(*it);
      if (!value || !same_name_in_any_case(value->name, name)) continue;
      entries->erase(it);
      return data_.replace_file(store->path, store->document.dump(2));
    }
    return not_found();
  }

 private:
  const LocalData& data_;
  std::string key_;
};

}  // namespace

Expected<std::vector<RegistryValue>, IoError> PosixRegistry::values(RegistryRoot root, std::string_view key) const {
  auto store = Store::load(local_data_);
  if (!store) return store.error();
  std::string name = full_name(root, key);
  if (!store->exists(name)) return not_found();
  std::vector<RegistryValue> values;
  if (Document* entries = store->listed(name)) {
    for (const auto& entry : *entries) {
      if (auto value = read_value(entry)) values.push_back(std::move(*value));
    }
  }
  return values;
}

Expected<std::vector<std::string>, IoError> PosixRegistry::subkeys(RegistryRoot root, std::string_view key) const {
  auto store = Store::load(local_data_);
  if (!store) return store.error();
  std::string name = full_name(root, key);
  if (!store->exists(name)) return not_found();
  std::string below = unicode_lower(name) + "\\";
  std::vector<std::string> names;
  for (auto& [listed, entries] : store->document.items()) {
    if (!unicode_lower(listed).starts_with(below)) continue;
    std::string child = listed.substr(below.size(), listed.find('\\', below.size()) - below.size());
    bool seen = false;
    for (const auto& n : names) seen = seen || same_name_in_any_case(n, child);
    if (!seen && !child.empty()) names.push_back(child);
  }
  return names;
}

Expected<RegistryValue, IoError> PosixRegistry::value(RegistryRoot root, std::string_view key,
                                                      std::string_view name) const {
  return find_value(local_data_, full_name(root, key), name);
}

Expected<std::unique_ptr<RegistryKey>, IoError> PosixRegistry::open_user_key(std::string_view key) {
  auto store = Store::load(local_data_);
  if (!store) return store.error();
  std::string name = full_name(RegistryRoot::CurrentUser, key);
  if (!store->exists(name)) return not_found();
  return std::unique_ptr<RegistryKey>(std::make_unique<PosixRegistryKey>(local_data_, std::move(name)));
}

}  // namespace kelpa::platform
