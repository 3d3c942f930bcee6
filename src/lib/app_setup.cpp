#include "lib/app_setup.h"

#include "monitor/monitor_settings.h"
#include "volumes/volumes.h"

namespace kelpa {

void load_shared_states(App& app) {
  register_volume_selection(app, load_volume_selection(app));
  register_monitor_state(app, load_monitor_config(app));
}

}  // namespace kelpa
