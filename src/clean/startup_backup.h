// The backup of a startup value: a registry export text that restores the value when opened.
//   REG_SZ "a\\b" = "C:\\a" in Run =>
//     Windows Registry Editor Version 5.00\r\n
//     \r\n
//     [HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run]\r\n
//     "a\\\\b"=hex(1):43,00,3a,00,5c,00,61,00,00,00\r\n
//   in "Kelpa startup entry backup - a_b.reg"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "scanners/apps/startup_program.h"

namespace kelpa {

// Letters and digits (in the Unicode sense), spaces, '-' and '_' kept; every other character one '_'.
//   sanitize_name("a\\b") => "a_b";  sanitize_name("Zoom:Ü?") => "Zoom_Ü_"
std::string sanitize_name(std::string_view text);

// Each byte as two lower-case hexadecimal digits: "\x0a\xff" => {"0a", "ff"}
std::vector<std::string> hex_bytes(std::string_view bytes);

// "Kelpa startup entry backup - {sanitize_name(value name)}.reg"
std::string startup_backup_file_name(std::string_view value_name);

// The export text, UTF-8 without a byte-order mark, every line ended by CR LF; REG_EXPAND_SZ data
// as hex(2), every other type as hex(1).
std::string startup_backup_text(const StartupList& list, const platform::RegistryValue& value);

}  // namespace kelpa
