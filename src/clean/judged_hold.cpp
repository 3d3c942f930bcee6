/*
 * Checks a canonical path in a fixed order before it may be removed: allowed roots, refused names
 * and in use come first, then a hold through its parent folder. The real location is judged by the
 * rules, the entry's own metadata is read, and one survey follows. Each refusal comes back as a
 * NotHeld carrying the text to record. A mount point is never held: its target is judged, then it
 * is refused all the same.
 */
#include "clean/judged_hold.h"

#include "base/win_path.h"
#include "clean/clean_messages.h"
#include "clean/friendly_io_error.h"
#include "clean/held_removal.h"
#include "clean/safety.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

NotHeld refused(std::string_view text) { return {std::string(text)}; }

NotHeld unreadable(const platform::IoError& error) {
  // A path gone since the scan gives an empty record, so nothing is reported for it.
  if (names_nothing(error)) return {};
  return {friendly_io_error(error)};
}

}  // namespace

Expected<JudgedHold, NotHeld> hold_judged(const CleanContext& context, const std::string& canonical,
                                          platform::RemovalWatch* watch) {
  const platform::Platform& platform = context.platform;
  if (!is_within_allowed_roots(platform.env, canonical, context.home, context.roots)) return refused(kOutsideSkip);
  switch (win_path::refused_name(canonical)) {
    case win_path::NameRefusal::Rewritten: return refused(kRewrittenNameSkip);
    case win_path::NameRefusal::Device: return refused(kDeviceNameSkip);
    case win_path::NameRefusal::None: break;
  }
  if (!is_not_in_use(platform, canonical)) return refused(kInUseSkip);
  auto held = platform.remover.hold(canonical);
  if (!held) return unreadable(held.error());
  if (auto refusal = context.rules.refusal((*held)->real_path())) return refused(*refusal);
  // The entry itself, never through a link: a dangling or looping link is still one to remove.
  auto own = (*held)->metadata();
  if (!own) return unreadable(own.error());
  if (own->is_mount_point()) {
    // Judged where it leads, and never removed or moved through, wherever that is.
    auto target = platform.fs.real_location((*held)->real_path());
    if (!target) return refused(kOutsideSkip);
    if (auto refusal = context.rules.refusal(*target)) return refused(*refusal);
    return refused(kMountPointSkip);
  }
  HeldSurvey survey = survey_held(platform, **held, *own, watch);
  // A walk stopped by the watch leaves holds_protected false, so a stopped survey still comes back
  // as a hold.
  if (survey.holds_protected) return refused(kProtectedSkip);
  return JudgedHold{std::move(*held), survey};
}

}  // namespace kelpa
