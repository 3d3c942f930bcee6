// A path taken for removal: judged in its canonical form, held through its parent folder, and
// judged again where it really lies. Every remover of plain paths takes its entries this way.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/expected.h"
#include "clean/clean_context.h"
#include "clean/held_removal.h"
#include "platform/file_remover.h"

namespace kelpa {

struct JudgedHold {
  std::unique_ptr<platform::HeldEntry> entry;
  HeldSurvey survey;  // the one walk of a real folder: its bytes and whether it holds protected data
};

// Why a path was not held: the text to record, or none when the path names nothing (gone since
// the scan), which needs no word.
struct NotHeld {
  std::optional<std::string> record;
};

// `watch`, when given, may stop the walk of a real folder: the hold then comes with a stopped survey.
Expected<JudgedHold, NotHeld> hold_judged(const CleanContext& context, const std::string& canonical,
                                          platform::RemovalWatch* watch = nullptr);

}  // namespace kelpa
