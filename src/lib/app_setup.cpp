#include "lib/app_setup.h"

#include "monitor/monitor_settings.h"
#include "volumes/volumes.h"

namespace kelpa {

void load_shared_states(App& app) {
  register_volume_selection(app.volumes, load_volume_selection(app.platform, app.volumes));
  register_monitor_state(app.monitor, load_monitor_config(app.platform, app.monitor));
}

}  // namespace kelpa
