// The front end's built files, embedded at build time: each compressed with Brotli and keyed by its
// path from the built folder's root with a leading "/" ("/index.html").
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelpa::shell {

struct Asset {
  std::string_view key;
  const unsigned char* compressed;
  size_t compressed_size;
  size_t size;
};

// Generated from the built folder by kelpa-pack-assets.
std::span<const Asset> embedded_assets();
// "'sha256-…'" sources of every script file in the table.
std::span<const std::string_view> embedded_script_hashes();

const Asset* find_asset(std::string_view key);
// nullopt when the bytes do not decompress to the recorded size.
std::optional<std::string> asset_bytes(const Asset& asset);
// The content type served for a key, by its extension.
//   "/index.html" => "text/html";  "/assets/main.js" => "text/javascript"
std::string_view content_type(std::string_view key);

}  // namespace kelpa::shell
