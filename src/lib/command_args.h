// Reads a command's JSON arguments by their camelCase keys with the shell's exact error texts.
// The first failure is kept; later reads do nothing, so a body is never run on partial input.
//   {"paths": 3} as a list of texts => "invalid args `paths` for command `clean_files`:
//                                       invalid type: integer `3`, expected a sequence"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace kelpa {

// The kinds an argument has on the wire, one per reading below.
enum class ArgKind { Boolean, U64, Text, Texts, OptionalTexts, OptionalU64 };

// One argument a command's body reads, as its table declares it.
struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// The kind's name in the bridge's contract file: "boolean", "u64", "string", "string[]", "string[]?",
// "u64?".
std::string_view arg_kind_name(ArgKind kind);

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}
  // Holds the body to its command's declared arguments: reading any other key, or a declared key
  // as another kind, is a bug and throws std::logic_error.
  CommandArgs(std::string_view command, const Json& args, std::span<const ArgSpec> declared)
      : command_(command), args_(args), declared_(declared) {}

  bool boolean(std::string_view key);
  uint64_t u64(std::string_view key);
  std::string text(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  // Absent or null is none, not an error.
  std::optional<std::vector<std::string>> optional_texts(std::string_view key);
  std::optional<uint64_t> optional_u64(std::string_view key);

  bool ok() const { return !error_; }
  const std::string& error() const { return *error_; }

 private:
  const Json* find(std::string_view key, ArgKind kind);
  uint64_t u64_of(std::string_view key, const Json& v);
  void fail(std::string_view key, std::string_view detail);

  std::string command_;
  const Json& args_;
  std::optional<std::span<const ArgSpec>> declared_;
  std::optional<std::string> error_;
};

std::string command_not_found_text(std::string_view command);

}  // namespace kelpa
