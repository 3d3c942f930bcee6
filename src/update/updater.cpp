/*
 * Checks a release feed and installs the update it offers. `check` fetches the feed, parses it for
 * this build's platform and keeps the offer only when its version is strictly newer than the
 * running one. `install` copies that held offer under the mutex and lets only one install run at a
 * time through the atomic flag. It then verifies the signature's trusted comment against the
 * configured key before any download, downloads with batched progress events, verifies the package
 * bytes and hands them to the platform installer. `install` therefore needs an earlier `check` to
 * have stored an offer of the same version.
 */
#include "update/updater.h"

#include <nlohmann/json.hpp>

#include "update/minisign.h"
#include "update/version_order.h"

namespace kelpa {
namespace {

// Progress is reported in pieces of at least this much, so a fast download sends a few hundred
// events rather than one per network read.
constexpr size_t kProgressStep = 256 * 1024;

// Every refusal uses this one wording, so each message ends by saying nothing was installed; `why`
// is the text placed in the middle.
Error refused(const std::string& why) { return Error{"the update was refused: " + why + ". Nothing was installed."}; }

// Turns the HTTPS client's start and chunk callbacks into "update-progress" events, adding up
// chunk sizes until a whole step is pending.
class ProgressEvents {
 public:
  explicit ProgressEvents(EventSink& events) : events_(events) {}
  void started(std::optional<uint64_t> length) {
    Json data = Json::object();
    // contentLength is left out when the server sent no length.
    if (length) data["contentLength"] = *length;
    emit("Started", std::move(data));
  }
  void chunk(size_t size) {
    pending_ += size;
    // Example: reads of 100 KiB each flush on the third read, which reports 307200 bytes and
    // resets the count to zero.
    if (pending_ >= kProgressStep) flush();
  }
  void finished() {
    // The remainder below one step is sent before Finished, so the Progress chunks add up to every
    // byte received.
    flush();
    emit("Finished", Json::object());
  }

 private:
  void flush() {
    // When nothing is pending, no empty Progress event is sent.
    if (pending_ == 0) return;
    emit("Progress", Json{{"chunkLength", pending_}});
    pending_ = 0;
  }
  void emit(const char* name, Json data) { events_.emit("update-progress", Json{{"event", name}, {"data", data}}); }

  EventSink& events_;
  uint64_t pending_ = 0;
};

}  // namespace

Expected<std::optional<UpdateOffer>> Updater::check() {
  std::string_view platform = platform_.installer.feed_platform();
  // An empty feed platform from the installer means this build has nothing to update through.
  if (platform.empty()) return Error{"updates are not available in this build"};
  platform::HttpsRequest request{.url = config_.feed_url,
                                 .max_bytes = config_.limits.feed_bytes,
                                 .connect_timeout_ms = config_.limits.connect_timeout_ms,
                                 .total_timeout_ms = config_.limits.feed_timeout_ms,
                                 .stall_timeout_ms = config_.limits.stall_timeout_ms,
                                 .ca_file = config_.ca_file};
  auto text = platform_.https.get(request);
  if (!text) return Error{"the update feed could not be read: " + text.error().description};
  auto offer = parse_update_feed(*text, platform);
  if (!offer) return Error{"the update feed is not valid: " + offer.error().text};
  // nullopt means one of the two versions does not parse, and that is reported as an error rather
  // than as no update.
  auto newer = is_newer_version(offer->version, running_version_);
  if (!newer) return Error{"the update feed's version " + offer->version + " is not a version"};
  // The lock covers only the update of offered_ after the network read, so install's copy of the
  // offer never waits on the feed.
  std::lock_guard lock(mutex_);
  // An older or equal release, from a stale or replayed feed, is never offered.
  if (!*newer) {
    // Clearing the offer makes a later install of a version offered earlier fail as not offered.
    offered_.reset();
    return std::optional<UpdateOffer>();
  }
  offered_ = *offer;
  return std::optional<UpdateOffer>(std::move(*offer));
}

Expected<std::string> Updater::download(const UpdateOffer& offer, EventSink& events) {
  ProgressEvents progress(events);
  platform::HttpsRequest request{.url = offer.url,
                                 .max_bytes = config_.limits.package_bytes,
                                 .connect_timeout_ms = config_.limits.connect_timeout_ms,
                                 .total_timeout_ms = config_.limits.package_timeout_ms,
                                 .stall_timeout_ms = config_.limits.stall_timeout_ms,
                                 .ca_file = config_.ca_file,
                                 .on_start = [&progress](std::optional<uint64_t> length) { progress.started(length); },
                                 .on_chunk = [&progress](size_t size) { progress.chunk(size); }};
  auto package = platform_.https.get(request);
  if (!package) {
    return Error{"the update could not be downloaded: " + package.error().description + ". Nothing was installed."};
  }
  progress.finished();
  return std::move(*package);
}

std::optional<Error> Updater::install(const std::string& version, EventSink& events) {
  std::optional<UpdateOffer> offer;
  {
    std::lock_guard lock(mutex_);
    // A copy is taken so that a concurrent check cannot change the offer while it is verified and
    // downloaded.
    offer = offered_;
  }
  if (!offer || offer->version != version) return Error{"no update to version " + version + " has been offered"};
  // exchange returns the previous value, so a second concurrent install sees true and stops
  // without clearing the flag it does not own.
  if (installing_.exchange(true)) return Error{"an update is already being installed"};
  // Clears the flag on every return from here on, whether the install succeeds or fails.
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag.store(false); }
  } done{installing_};

  auto key = parse_minisign_key(config_.public_key);
  if (!key) return refused("the configured update key is not valid");
  auto signature = parse_minisign_signature(offer->signature);
  if (!signature) return refused("its signature is " + signature.error().text);
  // The feed's version is only a claim: whoever serves the feed could offer an older signed
  // release under a newer number. The version the signer put in the trusted comment decides,
  // checked before anything is downloaded.
  if (auto wrong = verify_trusted_comment(platform_.signatures, *key, *signature)) return refused(*wrong);
  auto signed_version = signed_release_version(signature->trusted_comment);
  if (!signed_version) return refused(signed_version.error().text);
  auto newer = is_newer_version(*signed_version, running_version_);
  // Both a version that does not parse (nullopt) and an older or equal one are refused.
  if (!newer || !*newer) {
    return refused("its signed version " + *signed_version + " is not newer than the running version " +
                   running_version_);
  }
  if (*signed_version != offer->version) {
    return refused("its signed version " + *signed_version + " is not the offered version " + offer->version);
  }
  // Only the trusted comment has been verified so far; the downloaded bytes are checked against
  // the same signature next.
  auto package = download(*offer, events);
  if (!package) return package.error();
  if (auto wrong = verify_minisign(platform_.signatures, *key, *signature, *package)) return refused(*wrong);
  // The installer answers an error or nothing, and nothing means success.
  if (auto failure = platform_.installer.install(*package)) {
    return Error{"the update could not be installed: " + failure->description + ". Kelpa was left as it was."};
  }
  return std::nullopt;
}

}  // namespace kelpa
