// The addresses the link-opening service hands to the system's default handler: web, mail and
// telephone links only.
//   "https://kelpa.app/help" => true;  "mailto:a@b.c" => true;  "file:///etc/passwd" => false
#pragma once

#include <string_view>

namespace kelpa {

bool in_opener_scope(std::string_view url);

}  // namespace kelpa
