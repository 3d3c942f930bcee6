// dispatch_command: the program's commands by name (the shell's own services among them), their
// arguments read by camelCase keys, each body run at once, on the serial command thread or as an
// asynchronous task, and answered exactly once.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "base/json_fwd.h"
#include "lib/app.h"
#include "lib/command_args.h"
#include "lib/command_host.h"

namespace kelpa {

// Resolves the page's pending call with a value, or rejects it with the error text.
using Respond = std::function<void(Expected<Json>)>;

// False when `name` is none of the program's commands (or a shell service where there is no
// window): the caller rejects the call with command_not_found_text and nothing runs.
bool dispatch_command(App& app, CommandHost& host, std::string_view name, Json args, Respond respond);

// What the page may rely on of one command, as the bridge's contract file states it: its name, the
// arguments its body reads, and the kind of its answer.
struct CommandSignature {
  std::string_view name;
  std::span<const ArgSpec> args;
  std::string_view answer;
};

// Every command of the table, in its order.
std::vector<CommandSignature> command_signatures();

}  // namespace kelpa
