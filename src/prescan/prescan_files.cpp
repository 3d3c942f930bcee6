#include "prescan/prescan_files.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelpa {
namespace {

// Read with the library's sorted objects: the ordered ones look every key up by a linear search,
// which over the tens of thousands of folders of "dirs" costs a minute.
using CacheJson = nlohmann::json;

// The JSON text of a string, invalid UTF-8 replaced.
std::string quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool read_u64(const CacheJson& object, const char* key, uint64_t& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) return false;
  out = it->get<uint64_t>();
  return true;
}

std::optional<PrescanChild> row_from_json(const CacheJson& value) {
  if (!value.is_object()) return std::nullopt;
  PrescanChild row;
  auto name = value.find("n");
  if (name == value.end() || !name->is_string()) return std::nullopt;
  row.n = name->get<std::string>();
  if (!read_u64(value, "s", row.s)) return std::nullopt;
  if (auto folder = value.find("d"); folder != value.end()) {
    if (!folder->is_boolean()) return std::nullopt;
    row.d = folder->get<bool>();
  }
  return row;
}

std::optional<CachedDir> entry_from_json(const CacheJson& value) {
  if (!value.is_object()) return std::nullopt;
  CachedDir entry;
  if (!read_u64(value, "sz", entry.sz) || !read_u64(value, "at", entry.at) || !read_u64(value, "mt", entry.mt)) {
    return std::nullopt;
  }
  auto rows = value.find("ch");
  if (rows == value.end() || rows->is_null()) return entry;
  if (!rows->is_array() || rows->size() > kMaxCachedRows) return std::nullopt;
  entry.ch.emplace();
  for (const CacheJson& row : *rows) {
    auto parsed = row_from_json(row);
    if (!parsed) return std::nullopt;
    entry.ch->push_back(std::move(*parsed));
  }
  return entry;
}

// Finds a key repeated in one object, except the folder keys of "dirs", where the later value
// stands (the parser keeps the last). A pass of its own: the parser's callback form walks the
// whole parent object at the end of every child, which over "dirs" is quadratic.
struct RepeatedKeys : nlohmann::json_sax<CacheJson> {
  struct Open {
    std::set<std::string> keys;
    bool repeats_allowed;
  };
  std::vector<Open> open;
  std::string top_key;
  bool repeated = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    open.push_back({{}, open.size() == 1 && top_key == "dirs"});
    return true;
  }
  bool key(string_t& key) override {
    if (open.size() == 1) top_key = key;
    if (!open.back().repeats_allowed && !open.back().keys.insert(key).second) repeated = true;
    return !repeated;
  }
  bool end_object() override {
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

std::optional<CacheJson> parse_cache_json(std::string_view text) {
  RepeatedKeys check;
  if (!CacheJson::sax_parse(text.begin(), text.end(), &check) || check.repeated) return std::nullopt;
  CacheJson value = CacheJson::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

bool prescan_enabled_from_text(const std::optional<std::string>& text) {
  if (!text) return true;
  auto json = parse_settings_json(*text);
  if (!json || !json->is_object()) return true;
  auto it = json->find("prescanEnabled");
  if (it == json->end() || !it->is_boolean()) return true;
  return it->get<bool>();
}

std::string prescan_config_text(bool enabled) {
  Json config = Json::object();
  config["prescanEnabled"] = enabled;
  return settings_json_text(config);
}

std::optional<CacheMap> parse_prescan_cache(std::string_view text) {
  if (text.size() > kMaxCacheFileBytes) return std::nullopt;
  auto json = parse_cache_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  auto dirs = json->find("dirs");
  if (dirs == json->end() || !dirs->is_object()) return std::nullopt;
  CacheMap cache;
  cache.reserve(dirs->size());
  for (const auto& [key, value] : dirs->items()) {
    auto entry = entry_from_json(value);
    if (!entry) return std::nullopt;
    cache.insert_or_assign(key, std::move(*entry));
  }
  return cache;
}

std::string prescan_cache_text(const CacheMap& cache) {
  std::string out = "{\"dirs\":{";
  bool first_entry = true;
  for (const auto& [key, entry] : cache) {
    if (!first_entry) out += ',';
    first_entry = false;
    out += quoted(key);
    out += ":{\"sz\":" + std::to_string(entry.sz) + ",\"at\":" + std::to_string(entry.at) +
           ",\"mt\":" + std::to_string(entry.mt);
    if (entry.ch && !entry.ch->empty()) {
      out += ",\"ch\":[";
      bool first_row = true;
      for (const auto& row : *entry.ch) {
        if (!first_row) out += ',';
        first_row = false;
        out += "{\"n\":" + quoted(row.n) + ",\"s\":" + std::to_string(row.s);
        if (row.d) out += ",\"d\":true";
        out += '}';
      }
      out += ']';
    }
    out += '}';
  }
  out += "}}";
  return out;
}

}  // namespace kelpa
