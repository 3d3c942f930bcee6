// The shell's own services, which the page reaches through the same invoke as the program's
// commands but which never reach dispatch_command: the version, start at login, opening links
// and restarting the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "lib/expected.h"
#include "platform/platform.h"

namespace kelpa::shell {

// Hands an address in the opener's scope to the system's default handler; false when it failed.
bool open_with_default_handler(const std::string& url);
// Replaces this process with a new start of the same program with the same arguments; answers
// only when that failed, with the error text.
std::string restart_process(const std::vector<std::string>& arguments);

inline constexpr std::string_view kRestartService = "shell_restart";

// The answer of a shell service; nullopt when `name` is not one (shell_restart, which never
// answers, is the caller's).
std::optional<Expected<Json>> answer_shell_service(platform::LoginItem& login_item, std::string_view name,
                                                   const Json& args);

}  // namespace kelpa::shell
