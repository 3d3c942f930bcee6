/*
 * Finds embedded assets by exact key with a linear scan, and decompresses them with Brotli into a
 * buffer of the recorded size. It also maps a key to a content type by its extension suffix.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <utility>

namespace kelpa::shell {
namespace {

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".html", "text/html"},       {".js", "text/javascript"},    {".mjs", "text/javascript"},
    {".css", "text/css"},         {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},    {".png", "image/png"},         {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},       {".webp", "image/webp"},
    {".gif", "image/gif"},        {".woff", "font/woff"},        {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},         {".txt", "text/plain"},        {".xml", "application/xml"},
    {".map", "application/json"}, {".wasm", "application/wasm"},
};

}  // namespace

const Asset* find_asset(std::string_view key) {
  for (const Asset& asset : embedded_assets()) {
    if (asset.key == key) return &asset;
  }
  return nullptr;
}

std::optional<std::string> asset_bytes(const Asset& asset) {
  // `decoded` passes in the buffer's capacity and comes back as the bytes written. Brotli fails
  // when the output would not fit, and a shorter output fails the size check, so both give
  // nullopt.
  std::string out(asset.size, '\0');
  size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &decoded,
                                        reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  return out;
}

std::string_view content_type(std::string_view key) {
  for (const auto& [extension, type] : kContentTypes) {
    // The size guard keeps substr in range. The comparison is case-sensitive, so "/A.HTML" falls
    // through to application/octet-stream.
    if (key.size() >= extension.size() && key.substr(key.size() - extension.size()) == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace kelpa::shell
