// Registry values for tests: string data as the registry stores it, and an in-memory registry at
// the platform boundary for the unit suites (the invoke suites use the host's own).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/registry.h"
#include "platform/text_case.h"
#include "platform/utf8.h"

namespace kelpa::testing {

// UTF-16LE with the terminating NUL: reg_sz_data("C:") => "C\0:\0\0\0"
inline std::string reg_sz_data(const std::string& text) {
  // Each UTF-16 unit is written low byte first: 'C' is 0x0043, giving "C\0". A character outside
  // the BMP arrives as two surrogate units, four bytes.
  std::u16string units = platform::utf8_to_utf16(text);
  units.push_back(u'\0');
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// Other string types can be passed as type; the data is encoded the same way.
inline platform::RegistryValue reg_sz(const std::string& name, const std::string& text,
                                      uint32_t type = platform::kRegSz) {
  return {name, type, reg_sz_data(text)};
}

// Keys by root and full path (compared case-blind), each with its values in order.
class MemoryRegistry final : public platform::Registry {
 public:
  using Root = platform::RegistryRoot;

  // add appends, so adding a name twice keeps both, and value() finds the first.
  void add(Root root, const std::string& key, platform::RegistryValue value) {
    keys_[{root, fold(key)}].push_back(value);
  }
  // operator[] creates an empty value list, so values() returns an empty list rather than
  // NotFound.
  void add_key(Root root, const std::string& key) { keys_[{root, fold(key)}]; }

  Expected<std::vector<platform::RegistryValue>, platform::IoError> values(Root root,
                                                                           std::string_view key) const override {
    // Paths are stored folded, so "Software\\X" and "SOFTWARE\\x" name the same key.
    auto it = keys_.find({root, fold(key)});
    if (it == keys_.end()) return gone();
    return it->second;
  }
  Expected<std::vector<std::string>, platform::IoError> subkeys(Root root, std::string_view key) const override {
    // A key counts as existing when it is stored itself or when any stored key lies below it. For
    // a stored "a\\b\\c" and the query "a", below is "a\\" and the child is "b". Consecutive
    // entries that name the same child add it once, which relies on keys_ being sorted.
    std::string below = fold(key) + "\\";
    std::vector<std::string> names;
    bool exists = keys_.count({root, fold(key)}) > 0;
    for (const auto& [at, values] : keys_) {
      if (at.first != root || !at.second.starts_with(below)) continue;
      exists = true;
      std::string child = at.second.substr(below.size(), at.second.find('\\', below.size()) - below.size());
      if (names.empty() || names.back() != child) names.push_back(child);
    }
    if (!exists) return gone();
    return names;
  }
  Expected<platform::RegistryValue, platform::IoError> value(Root root, std::string_view key,
                                                             std::string_view name) const override {
    // Names compare case-blind and the first match is returned; a missing key passes its error
    // through.
    auto all = values(root, key);
    if (!all) return all.error();
    for (const auto& v : *all) {
      if (fold(v.name) == fold(name)) return v;
    }
    return gone();
  }
  Expected<std::unique_ptr<platform::RegistryKey>, platform::IoError> open_user_key(std::string_view key) override {
    // Only a key stored itself opens; one implied by deeper keys does not. Key holds a reference
    // to this registry, so it must not outlive it.
    if (!keys_.count({Root::CurrentUser, fold(key)})) return gone();
    return std::unique_ptr<platform::RegistryKey>(std::make_unique<Key>(*this, fold(key)));
  }

  // Deleting a value of this name fails.
  std::set<std::string> undeletable;

 private:
  static std::string fold(std::string_view text) { return unicode_lower(text); }
  // Every miss reports the same NotFound error.
  static platform::IoError gone() { return {2, platform::IoErrorKind::NotFound, "not found"}; }

  class Key final : public platform::RegistryKey {
   public:
    Key(MemoryRegistry& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    Expected<platform::RegistryValue, platform::IoError> value(std::string_view name) const override {
      return owner_.value(Root::CurrentUser, key_, name);
    }
    std::optional<platform::IoError> delete_value(std::string_view name) override {
      // undeletable is checked with the name exactly as given, before any lookup.
      if (owner_.undeletable.count(std::string(name))) return platform::io_failure("access denied");
      auto& values = owner_.keys_[{Root::CurrentUser, key_}];
      for (auto it = values.begin(); it != values.end(); ++it) {
        if (fold(it->name) == fold(name)) {
          values.erase(it);
          return std::nullopt;
        }
      }
      return gone();
    }

   private:
    MemoryRegistry& owner_;
    std::string key_;
  };

  // Sorted by root, then folded path; subkeys depends on that order.
  std::map<std::pair<Root, std::string>, std::vector<platform::RegistryValue>> keys_;
};

}  // namespace kelpa::testing
