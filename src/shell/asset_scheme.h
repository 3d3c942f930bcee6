// Serves the embedded front end under the page's fixed custom-scheme origin, every HTML page with
// the content security policy.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace kelpa::shell {

// `context` must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace kelpa::shell
