// Removes one Ollama backup copy by asking the local server to delete it. Only a digest of the one
// accepted shape is sent; the server decides what to delete and frees it itself.
#pragma once

#include <string_view>

#include "clean/clean_result.h"
#include "scanners/ollama_request.h"

namespace kelpa {

// `digest` is the text after "ollama://backup/".
RemovalOutcome remove_ollama_backup(const OllamaServer& server, std::string_view digest);

}  // namespace kelpa
