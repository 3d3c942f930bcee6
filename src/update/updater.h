// The updater the page drives: `check` reads the feed and holds the release it offers when that is
// strictly newer than the running program; `install` downloads the held release's package within
// the size and time limits, reporting "Started" and "Progress" as "update-progress" events, checks
// its minisign signature against the configured key, and only then hands it to the host's
// installer. The signature's trusted comment names the release ("version:0.9.16"), which must be
// the offered one and newer than the running one, so a feed cannot pass an older signed package
// off as new. Nothing is installed that did not verify; a failed install leaves the program as it was.
//   check() => {version "0.9.16", ...} or nullopt (nothing newer)
//   install("0.9.16") => nullopt, then the next start runs 0.9.16
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "base/event_sink.h"
#include "base/expected.h"
#include "platform/platform.h"
#include "update/update_config.h"
#include "update/update_feed.h"

namespace kelpa {

class Updater {
 public:
  Updater(platform::Platform& platform, UpdateConfig config, std::string running_version)
      : platform_(platform), config_(std::move(config)), running_version_(std::move(running_version)) {}

  // The release the feed offers when it is newer than the running one, else none.
  Expected<std::optional<UpdateOffer>> check();
  // Installs the release that the last check offered, which must be `version`. The error's text
  // says what failed and that the program was left as it was.
  std::optional<Error> install(const std::string& version, EventSink& events);

 private:
  Expected<std::string> download(const UpdateOffer& offer, EventSink& events);

  platform::Platform& platform_;
  const UpdateConfig config_;
  const std::string running_version_;
  std::mutex mutex_;
  std::optional<UpdateOffer> offered_;
  std::atomic<bool> installing_{false};
};

}  // namespace kelpa
