#include "scanners/locations/ai_cache_locations.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
constexpr Reclaim kFree = Reclaim::Free;
constexpr Reclaim kCostly = Reclaim::Costly;
using enum Offer;

// The download caches of models and datasets; beside them lie the access tokens (token,
// stored_tokens) and the configuration of libraries (accelerate\), and xet\ has a row of its own.
constexpr std::array<std::string_view, 2> kHuggingFaceDownloads = {"hub", "datasets"};

constexpr std::array<LocationRow, 14> kAiCaches = {{
    {"Hugging Face Hub Cache", Home, ".cache/huggingface", kCostly, NamedChildren, kHuggingFaceDownloads},
    {"Hugging Face Xet Cache", Home, ".cache/huggingface/xet", kFree},
    {"Ollama Models", Home, ".ollama/models", kCostly},
    {"Pip Cache", Local, "pip/cache", kFree},
    {"uv Cache", Local, "uv/cache", kFree},
    {"Conda Package Cache", Home, ".conda/pkgs", kFree},
    {"Miniconda Cache", Home, "miniconda3/pkgs", kFree},
    {"Anaconda Cache", Home, "anaconda3/pkgs", kFree},
    {"Cargo Registry Cache", Home, ".cargo/registry/cache", kFree},
    {"Cargo Registry Src", Home, ".cargo/registry/src", kFree},
    {"Cargo Git Cache", Home, ".cargo/git", kFree},
    {"PyTorch Hub Models", Home, ".cache/torch", kCostly},
    {"Whisper Models", Home, ".cache/whisper", kCostly},
    {"Jan Models", Roaming, "Jan/data/llamacpp/models", kCostly},
}};

}  // namespace

std::vector<CacheLocation> ai_cache_locations(const platform::Environment& env, std::string_view home) {
  return build_locations(env, home, kAiCaches);
}

}  // namespace kelpa
