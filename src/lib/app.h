// The application handle: each subsystem's state, owned here and handed to a command body as the
// narrow pieces it uses. The shell (window or kelpa-invoke) builds one App at start-up and keeps it
// until exit.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "base/app_identity.h"
#include "base/event_sink.h"
#include "base/owned_threads.h"
#include "lib/desktop_services.h"
#include "monitor/monitor_config.h"
#include "monitor/monitor_settings.h"
#include "platform/platform.h"
#include "platform/stoppable_sleep.h"
#include "prescan/prescan_state.h"
#include "scan/scan_driver.h"
#include "update/updater.h"
#include "volumes/volumes.h"

namespace kelpa {

// Quitting while files are being removed. A clean holds a pass for its whole run, what it records
// afterwards included; quitting raises `stopping`, which a run reads between items, so it ends
// after the item it is removing (an auto-clean run, which holds no pass, between two entries of
// it), and then waits until no pass is held. It raises
// `ending_programs` too: git's garbage collection after a ref removal is ended at once, since
// waiting for one that is stuck would hold the quit for as long as its time-out; the refs go first.
class RemovalGate {
 public:
  class Pass {
   public:
    explicit Pass(std::atomic<int>& running) : running_(&running) { running_->fetch_add(1); }
    Pass(Pass&& other) noexcept : running_(std::exchange(other.running_, nullptr)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass() {
      if (!running_) return;
      running_->fetch_sub(1);
      running_->notify_all();
    }

   private:
    std::atomic<int>* running_;
  };

  Pass enter() { return Pass(running_); }
  const std::atomic<bool>& stopping() const { return stopping_; }
  const std::atomic<bool>& ending_programs() const { return ending_programs_; }
  // Ends the outside programs removals wait for, now and from here on, while the runs go on.
  void end_programs() { ending_programs_.store(true); }
  void stop_and_wait() {
    end_programs();
    stopping_.store(true);
    // Whoever waits on the flag itself would otherwise sleep on through the stop.
    stopping_.notify_all();
    for (int now = running_.load(); now != 0; now = running_.load()) running_.wait(now);
  }
  // After a stop that did not end the program (a restart that failed).
  void reopen() {
    stopping_.store(false);
    ending_programs_.store(false);
  }

 private:
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ending_programs_{false};
  std::atomic<int> running_{0};
};

struct App {
  platform::Platform& platform;
  EventSink& events;
  ScanControl scan_control;
  VolumeSelection volumes;
  MonitorState monitor;
  // At most one auto-clean run exists at a time.
  std::atomic<bool> auto_clean_running{false};
  RemovalGate removals;
  TrayMenu& tray_menu;
  // Registered during setup; absent until then (and in tools that run no indexer).
  std::unique_ptr<PrescanState> prescan;
  // The window's own services; none in kelpa-invoke.
  DesktopServices* desktop = nullptr;
  // Whether the main window is shown, so background progress is worth sending. kelpa-invoke has
  // no window: whoever reads its output always sees the events.
  std::atomic<bool> main_window_visible{true};
  // Reached only through the window's shell commands.
  Updater updater;
  // Raised once, as the program ends (a restart that fails goes on): the disk monitor and the
  // indexer stop, woken from their sleeps.
  platform::StopFlag ending;
  // The threads the program starts beside its commands': the auto-clean runs, which a restart waits
  // for too, and the rest (the disk monitor, the indexer, the explorer's listings), which end only
  // with the program. Last, so they have ended before anything they use goes.
  OwnedThreads auto_clean_runs;
  OwnedThreads threads;

  App(platform::Platform& p, EventSink& e, TrayMenu& tray = no_tray_menu())
      : platform(p), events(e), tray_menu(tray), updater(p, update_config(p.env), std::string(kAppVersion)) {}
};

// Sets PrescanState::paused for the lifetime of a scan or a clean, and clears it on every way out.
class PauseGuard {
 public:
  explicit PauseGuard(App& app) : app_(app) {
    if (app_.prescan) app_.prescan->paused.store(true);
  }
  ~PauseGuard() {
    if (app_.prescan) app_.prescan->paused.store(false);
  }
  PauseGuard(const PauseGuard&) = delete;
  PauseGuard& operator=(const PauseGuard&) = delete;

 private:
  App& app_;
};

}  // namespace kelpa
