// One instance per user session: a named mutex. A second start finds the running instance's window
// and asks it to show itself, then ends.
#pragma once

#include <windows.h>

namespace kelpa::shell {

class SingleInstance {
 public:
  // False when another instance of the program holds the mutex.
  bool acquire();
  // Lets a new start of the program (a restart) become the one instance.
  void release();

 private:
  HANDLE mutex_ = nullptr;
};

// Asks the running instance's window to show, un-minimise and focus itself, giving it the right to
// come to the foreground. Waits a little for a window that is still being created.
void hand_over_to_running_instance();

}  // namespace kelpa::shell
