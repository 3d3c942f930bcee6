/*
 * Resolves table rows, each a base folder plus a relative text, into absolute paths. location_path
 * takes the base from the home folder or from environment variables, falling back to fixed folders
 * for WINDIR and the Android SDK. The build functions map static tables into owned locations or
 * targets in table order, so each table sets the order in which its items are measured.
 */
#include "scanners/location_rows.h"

#include <cstdint>

#include "scan/path_helpers.h"
#include "base/win_path.h"

namespace kelpa {
namespace {

// Unicode's White_Space property.
bool is_white_space(uint32_t c) {
  // The set covers tab through carriage return, space, U+0085, U+00A0, U+1680, U+2000 through
  // U+200A, the line and paragraph separators, U+202F, U+205F and U+3000.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text is valid UTF-8 (the environment answers only valid text).
bool blank(std::string_view text) {
  // Decodes one code point per step and returns false at the first one that is not white space; an
  // empty text counts as blank.
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: below 0x80 it is one byte, below 0xE0 two,
    // below 0xF0 three, and otherwise four.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // 0x7F >> length keeps the payload bits of the lead byte. For the lead byte 0xC2 the mask is
    // 0x1F, which gives 0x02; the pair 0xC2 0xA0 then becomes (0x02 << 6) | 0x20 = 0xA0.
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // The i + k bound keeps a sequence that is cut short at the end of the text from reading past
    // it.
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    if (!is_white_space(c)) return false;
    i += length;
  }
  return true;
}

std::string android_sdk_folder(const platform::Environment& env, std::string_view home) {
  // ANDROID_HOME is tried before ANDROID_SDK_ROOT, and a variable that is set but holds only white
  // space is passed over like an unset one.
  for (const char* name : {"ANDROID_HOME", "ANDROID_SDK_ROOT"}) {
    auto value = env.var(name);
    if (value && !blank(*value)) return *value;
  }
  return win_path::join(home, "AppData/Local/Android/Sdk");
}

}  // namespace

std::string location_path(const platform::Environment& env, std::string_view home, BaseFolder base,
                          std::string_view relative) {
  switch (base) {
    case BaseFolder::Home:
      return win_path::join(home, relative);
    case BaseFolder::Local:
      return local_appdata_path(env, home, relative);
    case BaseFolder::Roaming:
      return roaming_appdata_path(env, home, relative);
    case BaseFolder::Windir:
      // Unlike the SDK variables, WINDIR is not checked for blank text; only an unset WINDIR falls
      // back.
      return win_path::join(env.var("WINDIR").value_or("C:\\Windows"), relative);
    case BaseFolder::Sdk:
      return win_path::join(android_sdk_folder(env, home), relative);
  }
  // Reached only for a value outside the enum, in which case the path is empty.
  return {};
}

std::vector<CacheLocation> build_locations(const platform::Environment& env, std::string_view home,
                                           std::span<const LocationRow> table) {
  std::vector<CacheLocation> rows;
  rows.reserve(table.size());
  for (const auto& row : table) {
    // The name is copied into an owned string, so the built row keeps no view into the table.
    rows.push_back({location_path(env, home, row.base, row.relative), std::string(row.name), row.reclaim});
  }
  return rows;
}

std::vector<CacheTarget> build_targets(const platform::Environment& env, std::string_view home,
                                       std::span<const TargetRow> table) {
  std::vector<CacheTarget> rows;
  rows.reserve(table.size());
  for (const auto& row : table) {
    // sub_paths are copied from the table's span into owned strings, so the target holds no views
    // into the table.
    rows.push_back({location_path(env, home, row.base, row.relative), std::string(row.name), row.mode,
                    std::vector<std::string>(row.sub_paths.begin(), row.sub_paths.end())});
  }
  return rows;
}

}  // namespace kelpa
