// The update feed: a JSON manifest with the newest release and, per platform, where its package
// lies and the package's minisign signature.
//   {"version": "0.9.16", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"signature": "<base64 of the .minisig file>", "url": "https://..."}}}
//   parse_update_feed(that, "linux-x86_64") => {version "0.9.16", url, signature, notes, pub_date}
#pragma once

#include <string>
#include <string_view>

#include "base/expected.h"

namespace kelpa {

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// The release the feed offers for `platform`; the error names what is missing or malformed.
Expected<UpdateOffer> parse_update_feed(std::string_view text, std::string_view platform);

}  // namespace kelpa
