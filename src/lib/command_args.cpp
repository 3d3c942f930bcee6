/*
 * Reads one command's JSON arguments through find, which checks each read against the command's
 * declared table and then returns the key's value or nothing. A wrong type or a missing required
 * key becomes a single error text via fail. That text is kept in error_, and every later read
 * returns an empty or zero value. The typed readers share describe and mismatch so that every type
 * error has the same wording.
 */
#include "lib/command_args.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/json_u64.h"
#include "scan/records.h"

namespace kelpa {
namespace {

// How a JSON value is described when it has the wrong type.
std::string describe(const Json& v) {
  // Scalars are quoted with their value and strings through to_json_text, while arrays and objects
  // are named only by kind; for example the integer 3 gives "integer `3`".
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + to_json_text(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string mismatch(const Json& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

}  // namespace

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Boolean: return "boolean";
    case ArgKind::U64: return "u64";
    case ArgKind::Text: return "string";
    case ArgKind::Texts: return "string[]";
    case ArgKind::OptionalTexts: return "string[]?";
    case ArgKind::OptionalU64: return "u64?";
  }
  // Reached only when kind holds a value outside the enum's six names.
  return "?";
}

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

void CommandArgs::fail(std::string_view key, std::string_view detail) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(detail);
}

// The declaration check comes before the error_ check, so reading an undeclared key throws even
// after an earlier read has failed.
const Json* CommandArgs::find(std::string_view key, ArgKind kind) {
  if (declared_) {
    bool listed = false;
    // A key counts as listed only with its declared kind, so a declared key read as another kind
    // still throws.
    for (const ArgSpec& arg : *declared_) listed = listed || (arg.key == key && arg.kind == kind);
    if (!listed) {
      throw std::logic_error(command_ + " reads `" + std::string(key) + "` as " + std::string(arg_kind_name(kind)) +
                             ", which its table does not declare");
    }
  }
  bool optional = kind == ArgKind::OptionalTexts || kind == ArgKind::OptionalU64;
  if (error_) return nullptr;
  // Arguments that are not an object, such as null, read as if every key were missing.
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return &*it;
  }
  // A missing optional key gives nullptr with no error; a missing required key records one.
  if (!optional) fail(key, "command " + command_ + " missing required key " + std::string(key));
  return nullptr;
}

bool CommandArgs::boolean(std::string_view key) {
  const Json* v = find(key, ArgKind::Boolean);
  if (!v) return false;
  if (!v->is_boolean()) {
    fail(key, mismatch(*v, "a boolean"));
    return false;
  }
  return v->get<bool>();
}

uint64_t CommandArgs::u64(std::string_view key) {
  const Json* v = find(key, ArgKind::U64);
  // Zero stands for both a missing key and a bad value; only ok() tells them apart.
  return v ? u64_of(key, *v) : 0;
}

std::optional<uint64_t> CommandArgs::optional_u64(std::string_view key) {
  const Json* v = find(key, ArgKind::OptionalU64);
  if (!v || v->is_null()) return std::nullopt;
  uint64_t n = u64_of(key, *v);
  // u64_of answers 0 on failure, which is also a valid value, so ok() decides.
  if (!ok()) return std::nullopt;
  return n;
}

uint64_t CommandArgs::u64_of(std::string_view key, const Json& v) {
  if (auto n = json_u64(v)) return *n;
  // An integer that json_u64 refuses gets the "invalid value" wording; any other kind gets
  // "invalid type".
  if (v.is_number_integer()) {
    fail(key, "invalid value: integer `" + v.dump() + "`, expected u64");
  } else {
    fail(key, mismatch(v, "u64"));
  }
  return 0;
}

std::string CommandArgs::text(std::string_view key) {
  const Json* v = find(key, ArgKind::Text);
  if (!v) return {};
  if (!v->is_string()) {
    fail(key, mismatch(*v, "a string"));
    return {};
  }
  return v->get<std::string>();
}

namespace {
// Stops at the first element that is not a string, leaving the earlier elements in out.
bool read_texts(const Json& v, std::vector<std::string>& out, std::string& detail) {
  if (!v.is_array()) {
    detail = mismatch(v, "a sequence");
    return false;
  }
  for (const auto& element : v) {
    if (!element.is_string()) {
      detail = mismatch(element, "a string");
      return false;
    }
    out.push_back(element.get<std::string>());
  }
  return true;
}
}  // namespace

std::vector<std::string> CommandArgs::texts(std::string_view key) {
  const Json* v = find(key, ArgKind::Texts);
  std::vector<std::string> out;
  std::string detail;
  // On failure the partly filled list is still returned, but ok() is false.
  if (v && !read_texts(*v, out, detail)) fail(key, detail);
  return out;
}

std::optional<std::vector<std::string>> CommandArgs::optional_texts(std::string_view key) {
  const Json* v = find(key, ArgKind::OptionalTexts);
  // A null value reads as none, like an absent key, and is not an error.
  if (!v || v->is_null()) return std::nullopt;
  std::vector<std::string> out;
  std::string detail;
  if (!read_texts(*v, out, detail)) {
    fail(key, detail);
    return std::nullopt;
  }
  return out;
}

}  // namespace kelpa
