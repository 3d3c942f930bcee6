// Removes one Ollama backup copy by asking the local server to delete it. Only a digest of the one
// accepted shape is sent; the server decides what to delete and frees it itself. A removal the
// server confirms frees what the copy alone holds, measured as the scan measures it just before.
#pragma once

#include <string>
#include <string_view>

#include "clean/clean_result.h"
#include "platform/platform.h"
#include "scanners/tools/ollama_request.h"

namespace kelpa {

// `digest` is the text after "ollama://backup/".
RemovalOutcome remove_ollama_backup(const platform::Platform& platform, const OllamaServer& server,
                                    const std::string& home, std::string_view digest);

}  // namespace kelpa
