// The shared states every host registers before it answers commands: the saved volume selection
// and the monitor settings, each read from its file once (a missing or broken file gives defaults).
#pragma once

#include "lib/app.h"

namespace kelpa {

void load_shared_states(App& app);

}  // namespace kelpa
