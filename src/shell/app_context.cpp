#include "shell/app_context.h"

#include "shell/asset_table.h"

namespace kelpa::shell {
namespace {

#ifdef KELPA_DEVELOPMENT
constexpr bool kDevelopment = true;
#else
constexpr bool kDevelopment = false;
#endif

constexpr std::string_view kDevServer = "http://localhost:5173";
constexpr std::string_view kProductApi = "https://api.kelpa.app";
constexpr std::string_view kProductSite = "https://kelpa.app";

}  // namespace

std::string content_security_policy(std::span<const std::string_view> script_hashes, bool development) {
  std::string script_src = "'self'";
  for (auto hash : script_hashes) script_src += " " + std::string(hash);
  std::string connect_src = "'self' ipc: http://ipc.localhost " + std::string(kProductApi) + " " +
                            std::string(kProductSite);
  if (development) connect_src += " http://localhost:3001 http://localhost:5173 ws://localhost:5173";
  return "default-src 'self'; script-src " + script_src +
         "; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data: blob: asset: "
         "http://asset.localhost; connect-src " +
         connect_src;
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
