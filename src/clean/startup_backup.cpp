/*
 * Builds the registry export text and the file name for the backup of one startup value. The
 * value's raw data is written as comma-separated hex pairs under its list's current-user key, with
 * the value name escaped for its quoted form. For the file name, the value name is reduced to
 * letters, digits, spaces, dashes and underscores.
 */
#include "clean/startup_backup.h"

#include "platform/text_kind.h"
#include "platform/utf8.h"

namespace kelpa {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string escaped_value_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    // A backslash or double quote gets a leading backslash, so a value named a\b is written as
    // a\\b.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string sanitize_name(std::string_view text) {
  std::u16string units = platform::utf8_to_utf16(text);
  std::u16string out;
  for (size_t i = 0; i < units.size(); ++i) {
    size_t length = 1;
    char32_t c = units[i];
    // A high surrogate followed by a low one is joined into one code point, for example D83D DE00
    // gives 0x1F600. The pair is then kept whole or replaced by a single '_'.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      length = 2;
    }
    if (c == ' ' || c == '-' || c == '_' || platform::is_alphanumeric(c)) {
      out.append(units, i, length);
    } else {
      out.push_back(u'_');
    }
    i += length - 1;
  }
  return platform::utf16_to_utf8(out);
}

std::vector<std::string> hex_bytes(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::vector<std::string> out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    auto byte = static_cast<unsigned char>(b);
    out.push_back({kDigits[byte >> 4], kDigits[byte & 0x0F]});
  }
  return out;
}

std::string startup_backup_file_name(std::string_view value_name) {
  return "Kelpa startup entry backup - " + sanitize_name(value_name) + ".reg";
}

std::string startup_backup_text(const StartupList& list, const platform::RegistryValue& value) {
  std::string text;
  for (std::string_view part :
       {std::string_view("Windows Registry Editor Version 5.00"), kLineEnd, kLineEnd,
        std::string_view("[HKEY_CURRENT_USER\\"), list.key, std::string_view("]"), kLineEnd, std::string_view("\"")}) {
    text.append(part);
  }
  text.append(escaped_value_name(value.name));
  text.append(value.type == platform::kRegExpandSz ? "\"=hex(2):" : "\"=hex(1):");
  bool first = true;
  for (const auto& pair : hex_bytes(value.data)) {
    if (!first) text.push_back(',');
    text.append(pair);
    first = false;
  }
  text.append(kLineEnd);
  return text;
}

}  // namespace kelpa
