/*
 * Builds the fixed AppContext once. A development build points the page at the development server
 * and starts at its root; other builds use the app origin and /index.html. The content security
 * policy lists the embedded script hashes.
 */
#include "shell/app_context.h"

#include "shell/asset_table.h"

namespace kelpa::shell {
namespace {

#ifdef KELPA_DEVELOPMENT
// KELPA_DEVELOPMENT chooses the mode at compile time.
constexpr bool kDevelopment = true;
#else
constexpr bool kDevelopment = false;
#endif

constexpr std::string_view kDevServer = "http://localhost:5173";
constexpr std::string_view kProductApi = "https://api.kelpa.app";
constexpr std::string_view kProductSite = "https://kelpa.app";

}  // namespace

std::string content_security_policy(std::span<const std::string_view> script_hashes, bool development) {
  // Appended piece by piece: GCC 12 warns falsely about chained temporaries at -O3.
  std::string policy = "default-src 'self'; script-src 'self'";
  // Each hash is joined to script-src after a space: two hashes give "script-src 'self' h1 h2".
  for (auto hash : script_hashes) policy.append(" ").append(hash);
  policy.append("; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data: blob: asset: ")
      .append("http://asset.localhost; connect-src 'self' ipc: http://ipc.localhost ")
      .append(kProductApi)
      .append(" ")
      .append(kProductSite);
  // Only the development build adds the local development server origins, a WebSocket origin among
  // them.
  if (development) policy.append(" http://localhost:3001 http://localhost:5173 ws://localhost:5173");
  return policy;
}

AppContext build_app_context() {
  AppContext context;
  context.development = kDevelopment;
  context.page_origin = std::string(kDevelopment ? kDevServer : kAppOrigin);
  context.start_url = context.page_origin + (kDevelopment ? "/" : "/index.html");
  context.content_security_policy = content_security_policy(embedded_script_hashes(), kDevelopment);
  return context;
}

}  // namespace kelpa::shell
