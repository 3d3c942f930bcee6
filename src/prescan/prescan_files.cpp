#include "prescan/prescan_files.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_depth.h"

namespace kelpa {
namespace {

using CacheJson = nlohmann::json;

// Longer than this in UTF-16 units, a name fits no Windows file system.
constexpr size_t kMaxNameUnits = 255;

// One name as a folder listing gives it: not empty, no separator, not "." or "..", no control
// character, and not longer than Windows allows. A row named otherwise would be served as a child
// of its folder that lies somewhere else ("..\..\bob", "C:\Users\bob\diary.txt").
bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t units = 0;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\' || c == '/') return false;
    // A lead byte starts a character; one of four bytes stands for two UTF-16 units.
    if ((byte & 0xc0) != 0x80) units += byte >= 0xf0 ? 2 : 1;
  }
  return units <= kMaxNameUnits;
}

// The JSON text of a string, invalid UTF-8 replaced.
std::string quoted(const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Reads the cache in one pass straight into the map: building the whole document first doubled
// the load of a large cache. Every object but "dirs" itself must not repeat a key; a folder key
// that stands twice takes its later value.
class CacheReader : public nlohmann::json_sax<CacheJson> {
 public:
  CacheMap cache;

  bool null() override { return scalar(Scalar::Null); }
  bool boolean(bool value) override {
    if (in(At::Row) && key_ == "d") row_.d = value;
    return scalar(Scalar::Bool);
  }
  bool number_integer(number_integer_t) override { return scalar(Scalar::Other); }
  bool number_unsigned(number_unsigned_t value) override {
    if (in(At::Entry)) {
      if (key_ == "sz") entry_.sz = value;
      if (key_ == "at") entry_.at = value;
      if (key_ == "mt") entry_.mt = value;
      if (key_ == "atn") entry_.atn = value;
    }
    if (in(At::Row) && key_ == "s") row_.s = value;
    return scalar(Scalar::Unsigned);
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(Scalar::Other); }
  bool string(string_t& value) override {
    if (in(At::Row) && key_ == "n") row_.n = std::move(value);
    return scalar(Scalar::String);
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (stack_.empty()) return push(At::Top);
    switch (stack_.back().at) {
      case At::Top: return push(key_ == "dirs" ? At::Dirs : At::Other);
      case At::Dirs:
        folder_ = key_;
        entry_ = {};
        return push(At::Entry);
      case At::Entry: return !is_entry_field(key_) && push(At::Other);
      case At::Rows:
        if (entry_.ch->size() >= kMaxCachedRows) return false;
        row_ = {};
        return push(At::Row);
      case At::Row: return !is_row_field(key_) && push(At::Other);
      case At::Other: return push(At::Other);
    }
    return false;
  }
  bool end_object() override {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    if (done.at == At::Top) return done.known & kDirs;
    if (done.at == At::Entry) {
      if ((done.known & kEntryNeeds) != kEntryNeeds) return false;
      cache.insert_or_assign(std::move(folder_), std::move(entry_));
    }
    if (done.at == At::Row) {
      if ((done.known & kRowNeeds) != kRowNeeds || !is_plain_name(row_.n)) return false;
      entry_.ch->push_back(std::move(row_));
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (stack_.empty()) return false;
    switch (stack_.back().at) {
      case At::Top: return key_ != "dirs" && push(At::Other);
      case At::Entry:
        if (key_ != "ch") return !is_entry_field(key_) && push(At::Other);
        entry_.ch.emplace();
        return push(At::Rows);
      case At::Row: return !is_row_field(key_) && push(At::Other);
      case At::Other: return push(At::Other);
      case At::Dirs:
      case At::Rows: return false;
    }
    return false;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool key(string_t& key) override {
    Frame& frame = stack_.back();
    if (frame.at != At::Dirs) {
      if (unsigned bit = field_bit(frame.at, key)) {
        if (frame.known & bit) return false;
        frame.known |= bit;
      } else if (!frame.others.insert(key).second) {
        return false;
      }
    }
    key_ = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class At { Top, Dirs, Entry, Rows, Row, Other };
  enum class Scalar { Null, Bool, Unsigned, String, Other };
  // The fields this reader knows are kept as bits: a set per entry and row would allocate for
  // every one of a large cache's hundreds of thousands of rows.
  struct Frame {
    At at;
    unsigned known = 0;
    std::set<std::string> others;
  };
  static constexpr unsigned kDirs = 1;
  static constexpr unsigned kEntryNeeds = 1 | 2 | 4;
  static constexpr unsigned kRowNeeds = 1 | 2;

  static unsigned field_bit(At at, const std::string& key) {
    if (at == At::Top) return key == "dirs" ? kDirs : 0;
    if (at == At::Entry) {
      return key == "sz" ? 1 : key == "at" ? 2 : key == "mt" ? 4 : key == "ch" ? 8 : key == "atn" ? 16 : 0;
    }
    if (at == At::Row) return key == "n" ? 1 : key == "s" ? 2 : key == "d" ? 4 : 0;
    return 0;
  }

  static bool is_entry_field(const std::string& key) { return field_bit(At::Entry, key) != 0; }
  static bool is_row_field(const std::string& key) { return field_bit(At::Row, key) != 0; }

  bool in(At at) const { return !stack_.empty() && stack_.back().at == at; }
  bool push(At at) {
    if (stack_.size() >= static_cast<size_t>(kMaxJsonDepth)) return false;
    stack_.push_back({at, 0, {}});
    return true;
  }
  // Whether a value that is neither object nor array may stand where it does; the value itself
  // was already taken by its callback.
  bool scalar(Scalar kind) const {
    if (stack_.empty()) return false;
    switch (stack_.back().at) {
      case At::Top: return key_ != "dirs";
      case At::Dirs:
      case At::Rows: return false;
      case At::Entry:
        if (key_ == "ch") return kind == Scalar::Null;
        return !is_entry_field(key_) || kind == Scalar::Unsigned;
      case At::Row:
        if (key_ == "n") return kind == Scalar::String;
        if (key_ == "s") return kind == Scalar::Unsigned;
        if (key_ == "d") return kind == Scalar::Bool;
        return true;
      case At::Other: return true;
    }
    return false;
  }

  std::vector<Frame> stack_;
  std::string key_;
  std::string folder_;
  CachedDir entry_;
  PrescanChild row_;
};

}  // namespace

std::optional<bool> prescan_enabled_from_text(std::string_view text) {
  auto json = parse_settings_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  auto it = json->find("prescanEnabled");
  if (it == json->end()) return true;
  if (!it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::string prescan_config_text(bool enabled) {
  Json config = Json::object();
  config["prescanEnabled"] = enabled;
  return settings_json_text(config);
}

std::optional<CacheMap> parse_prescan_cache(std::string_view text) {
  if (text.size() > kMaxCacheFileBytes) return std::nullopt;
  CacheReader reader;
  if (!CacheJson::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  return std::move(reader.cache);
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
    if (entry.atn != 0) out += ",\"atn\":" + std::to_string(entry.atn);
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
