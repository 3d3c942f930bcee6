// The cache folders measured inside a Chromium-style user-data folder. None of them names or holds
// a profile store, so a browser's recovery dumps row never counts what its cache row counts.
#pragma once

#include <array>
#include <string_view>

namespace kelpa {

inline constexpr std::array<std::string_view, 8> CHROMIUM_PROFILE_SUBPATHS = {
    "Default/Cache",       "Default/Code Cache", "Default/GPUCache",    "Default/Service Worker/CacheStorage",
    "GrShaderCache",       "ShaderCache",        "component_crx_cache", "GraphiteDawnCache",
};

}  // namespace kelpa
