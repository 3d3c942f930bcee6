// The program's fixed configuration, built once before the event loop starts: the window, the
// page's origin and address, and the content security policy sent with every HTML page.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kelpa_version.h"

namespace kelpa::shell {

// The page's origin never changes, so the front end's stored settings survive restarts.
#ifdef _WIN32
// WebView2 serves the page under a plain-HTTP origin that the program answers itself: no request to
// it ever leaves the program.
inline constexpr std::string_view kAppOrigin = "http://kelpa.localhost";
#else
inline constexpr std::string_view kAppScheme = "kelpa";
inline constexpr std::string_view kAppOrigin = "kelpa://app";
#endif
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Kelpa";
inline constexpr int kWindowWidth = 800;
inline constexpr int kWindowHeight = 600;
// The front end takes its Windows paths when the user agent names Windows.
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15 (KHTML, like Gecko) Kelpa/" KELPA_VERSION;

struct AppContext {
  std::string page_origin;  // navigation never leaves it
  std::string start_url;
  std::string content_security_policy;
  bool development = false;
};

// The policy's directives in order; the script hashes join script-src, and the development
// server's origins appear only in a development build.
std::string content_security_policy(std::span<const std::string_view> script_hashes, bool development);

AppContext build_app_context();

}  // namespace kelpa::shell
