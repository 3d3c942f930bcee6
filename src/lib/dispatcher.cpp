/*
 * Maps each command name the page sends to its body, how it runs, its declared arguments and its
 * answer's contract text, all in the kCommands table. dispatch_command finds the entry and refuses
 * a desktop-only command when App::desktop is null. It then wraps the body so that run_guarded
 * runs it and respond receives its answer once. The entry's run mode picks the caller's thread,
 * the serial queue or a new CommandHost thread. Each body reads its arguments first and returns
 * any argument error before it touches shared state.
 */
#include "lib/dispatcher.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "base/app_identity.h"
#include "clean/clean_files.h"
#include "clean/recycle_bin.h"
#include "clean/running_apps.h"
#include "clean/snapshot_deletion.h"
#include "explorer/explore_path.h"
#include "lib/app_setup.h"
#include "lib/command_args.h"
#include "lib/opener_scope.h"
#include "monitor/auto_clean.h"
#include "monitor/monitor_settings.h"
#include "prescan/prescan_cache.h"
#include "scan/keep_list.h"
#include "scan/scan_driver.h"
#include "scanners/scan_steps.h"
#include "volumes/volumes.h"

namespace kelpa {
namespace {

using Body = Expected<Json> (*)(App&, CommandArgs&);

// A value becomes JSON through its own to_json, and an error passes through unchanged.
template <class T>
Expected<Json> to_answer(Expected<T> result) {
  if (!result) return result.error();
  return Json(result.value());
}

// null, or the error text when there is one.
Expected<Json> null_or_error(const std::string& error) {
  // An empty text means success, so the answer is null.
  if (!error.empty()) return Error{error};
  return Json(nullptr);
}

// An absent failure gives the empty text, which null_or_error reads as success.
std::string failure_text(const std::optional<platform::IoError>& failure) {
  return failure ? failure->description : std::string();
}

// The answer of a command whose shared state the host never registered.
Expected<Json> not_set_up(std::string_view command) {
  return Error{std::string(command) + " is not available: the folder-size cache is not set up"};
}

// All three arguments are read before the ok() check, so the first one that fails decides the
// error text.
Expected<Json> run_start_scan(App& app, CommandArgs& args) {
  ScanOptions options;
  options.skip_node_modules = args.boolean("skipNodeModules");
  options.scan_snapshots = args.boolean("scanSnapshots");
  options.keep_paths = read_keep_list(args.texts("keepPaths"));
  if (!args.ok()) return Error{args.error()};
  // Extra roots come from the stored volume selection when the scan starts, not from the page.
  options.extra_roots = selected_extra_roots(app.platform, app.volumes);
  // The indexer stays paused until start_scan returns, on every way out.
  PauseGuard guard(app);
  return to_answer(start_scan(app.platform, app.events, app.scan_control, options, kScanSteps, prepare_scan));
}

Expected<Json> run_cancel_scan(App& app, CommandArgs&) {
  app.scan_control.cancel();
  return Json(nullptr);
}

Expected<Json> run_clean_files(App& app, CommandArgs& args) {
  CleanRequest request;
  request.paths = args.texts("paths");
  request.trash_paths = args.optional_texts("trashPaths");
  request.ignore_system_write_failures = args.boolean("ignoreSystemWriteFailures");
  request.keep_paths = read_keep_list(args.texts("keepPaths"));
  request.scan_started_ms = args.optional_u64("scanStartedAt");
  if (!args.ok()) return Error{args.error()};
  // Points the clean at the gate's flags, so quitting ends it after its current item and ends the
  // programs it waits for.
  request.stop = &app.removals.stopping();
  request.end_programs = &app.removals.ending_programs();
  // The pass is taken only after the arguments are checked, so a malformed request never holds
  // one. It is destroyed after the guard, so stop_and_wait also waits for the cache invalidation
  // below.
  auto pass = app.removals.enter();
  // What the page sent may lag behind what the user has stored since: both are kept.
  request.stored_keep_list = [&app] { return stored_keep_list(app.platform.local_data, app.monitor); };
  PauseGuard guard(app);
  auto result = clean_files(app.platform, app.events, request);
  // Only a successful clean invalidates the cache, and only for the paths in request.paths.
  if (result) invalidate_prescan_cache(app.platform.local_data, app.prescan.get(), request.paths);
  return to_answer(std::move(result));
}

Expected<Json> run_empty_trash(App& app, CommandArgs&) {
  return to_answer(empty_trash(app.platform.recycle_bin, app.events));
}

Expected<Json> run_check_running_apps(App& app, CommandArgs& args) {
  auto names = args.texts("names");
  if (!args.ok()) return Error{args.error()};
  return Json(check_running_apps(app.platform.processes, app.platform.env, names));
}

Expected<Json> run_explore_path(App& app, CommandArgs& args) {
  std::string path = args.text("path");
  if (!args.ok()) return Error{args.error()};
  // The listing's thread is filed under app.threads, so end_background_threads waits for it. The
  // cache pointer is null where no indexer was set up.
  return to_answer(
      explore_path(ExploreHost{app.platform, app.events, app.scan_control, app.threads, app.prescan.get()}, path));
}

Expected<Json> run_list_volumes(App& app, CommandArgs&) { return Json(list_volumes(app.platform, app.volumes)); }

Expected<Json> run_explorer_roots(App& app, CommandArgs&) { return to_answer(explorer_roots(app.platform)); }

Expected<Json> run_get_disk_status(App& app, CommandArgs&) {
  auto status = get_disk_status(app.platform);
  if (!status) return status.error();
  return Json(status.value());
}

Expected<Json> run_delete_snapshots(App& app, CommandArgs& args) {
  auto ids = args.texts("ids");
  if (!args.ok()) return Error{args.error()};
  return to_answer(delete_snapshots(app.platform, ids));
}

Expected<Json> monitor_answer(Expected<MonitorConfig> config) {
  if (!config) return config.error();
  return monitor_config_answer(config.value());
}

Expected<Json> run_get_monitor_config(App& app, CommandArgs&) {
  return monitor_answer(get_monitor_config(app.platform.local_data, app.monitor));
}

Expected<Json> run_set_monitor_config(App& app, CommandArgs& args) {
  bool enabled = args.boolean("enabled");
  if (!args.ok()) return Error{args.error()};
  return monitor_answer(set_monitor_enabled(app.platform, app.monitor, app.tray_menu, enabled));
}

Expected<Json> run_set_auto_clean_config(App& app, CommandArgs& args) {
  AutoCleanSettings settings;
  settings.enabled = args.boolean("enabled");
  settings.interval_days = args.u64("intervalDays");
  settings.on_low_disk = args.boolean("onLowDisk");
  settings.below_bytes = args.u64("belowBytes");
  settings.keep_paths = read_keep_list(args.texts("keepPaths"));
  if (!args.ok()) return Error{args.error()};
  return monitor_answer(set_auto_clean_config(app.platform, app.monitor, std::move(settings)));
}

// Answers with what spawn_auto_clean reports, which the table's contract calls a boolean.
Expected<Json> run_run_auto_clean_now(App& app, CommandArgs&) {
  return Json(spawn_auto_clean(monitor_host(app), AutoCleanTrigger::Manual));
}

Expected<Json> run_take_auto_clean_runs(App& app, CommandArgs&) {
  auto runs = take_auto_clean_runs(app.platform, app.monitor);
  if (!runs) return runs.error();
  return Json(runs.value());
}

Expected<Json> run_get_prescan_status(App& app, CommandArgs&) {
  // app.prescan is null until load_shared_states has run, and in tools that run no indexer.
  if (!app.prescan) return not_set_up("get_prescan_status");
  return Json(get_prescan_status(*app.prescan));
}

Expected<Json> run_set_prescan_enabled(App& app, CommandArgs& args) {
  bool enabled = args.boolean("enabled");
  if (!args.ok()) return Error{args.error()};
  // The arguments are checked first, so a malformed request gets its argument error even when the
  // cache is not set up.
  if (!app.prescan) return not_set_up("set_prescan_enabled");
  return to_answer(set_prescan_enabled(app.platform.local_data, *app.prescan, enabled));
}

Expected<Json> run_set_selected_volumes(App& app, CommandArgs& args) {
  auto paths = args.texts("paths");
  if (!args.ok()) return Error{args.error()};
  return null_or_error(set_selected_volumes(app.platform, app.volumes, paths));
}

Expected<Json> run_get_unreadable_settings(App& app, CommandArgs&) { return Json(kept_settings_copies(app)); }

// On this platform the answer is always true, and the settings command below always fails with its
// text.
Expected<Json> run_has_full_disk_access(App&, CommandArgs&) { return Json(true); }

Expected<Json> run_open_full_disk_access_settings(App&, CommandArgs&) {
  return Error{"Full Disk Access is a macOS setting."};
}

// The shell's own services: only where App::desktop is set (in the window), never in kelpa-invoke.
Expected<Json> run_shell_version(App&, CommandArgs&) { return Json(std::string(kAppVersion)); }

Expected<Json> run_shell_autostart_is_enabled(App& app, CommandArgs&) {
  // A state that cannot be read counts as disabled.
  return Json(app.platform.login_item.is_enabled().value_or(false));
}

Expected<Json> run_shell_autostart_enable(App& app, CommandArgs&) {
  return null_or_error(failure_text(app.platform.login_item.enable()));
}

Expected<Json> run_shell_autostart_disable(App& app, CommandArgs&) {
  return null_or_error(failure_text(app.platform.login_item.disable()));
}

Expected<Json> run_shell_open_url(App& app, CommandArgs& args) {
  std::string url = args.text("url");
  if (!args.ok()) return Error{args.error()};
  // The URL must pass in_opener_scope before it reaches the system's handler.
  if (!in_opener_scope(url)) return Error{"Not allowed to open " + url};
  // desktop is used without a check because its table entry is Host::Desktop, and dispatch_command
  // refuses such entries when desktop is null.
  if (!app.desktop->open_with_default_handler(url)) return Error{"Could not open " + url};
  return Json(nullptr);
}

// Answers only when the restart failed: a restart that works ends this process, so a removal under
// way first reaches the end of its current item, as when quitting. A failed restart leaves the
// program running, and removals may go on again.
Expected<Json> run_shell_restart(App& app, CommandArgs&) {
  // Removals reach the end of their current item before the process is replaced. If the restart
  // fails, reopen lets removals run again.
  finish_removals(app);
  std::string failure = app.desktop->restart();
  app.removals.reopen();
  // A restart that works never returns, so reaching this line means it failed and failure holds
  // the reason.
  return Error{failure};
}

// The release the feed offers, or null when the running program is the newest.
Expected<Json> run_shell_update_check(App& app, CommandArgs&) {
  auto offer = app.updater.check();
  if (!offer) return offer.error();
  // The outer layer is the check's error; an empty inner value means the running program is the
  // newest.
  if (!*offer) return Json(nullptr);
  const UpdateOffer& found = **offer;
  return Json{{"version", found.version}, {"notes", found.notes}, {"date", found.pub_date}};
}

Expected<Json> run_shell_update_install(App& app, CommandArgs& args) {
  std::string version = args.text("version");
  if (!args.ok()) return Error{args.error()};
  // install answers with an error only when it failed.
  if (auto failure = app.updater.install(version, app.events)) return *failure;
  return Json(nullptr);
}

// Instant bodies run at once on the caller's thread (the window's main loop, kelpa-invoke's reader)
// and must never block, so a cancel is never stuck behind a long clean or a hung tool. Serial ones
// change files or settings: they queue in order on the one command thread. Read ones only read
// (each shared state they look at has its own lock), so they get a thread each at once and are
// answered while a clean, an emptying of the Recycle Bin or a slow tool holds the command thread.
// Asynchronous ones (a scan, a listing) get a thread each too.
enum class Runs { Instant, Serial, Read, Async };

// Desktop commands exist only where App::desktop is set; Any commands run in every host.
enum class Host { Any, Desktop };

struct Command {
  std::string_view name;
  Runs runs;
  Body body;
  // What the page may rely on: the arguments the body reads, and its answer in the contract's
  // words (a record's name, a JSON kind, "X[]" for a list, "X | null").
  std::span<const ArgSpec> args;
  std::string_view answer;
  Host host = Host::Any;
};

using enum ArgKind;
// The empty table for commands that read no arguments, so any read from their body throws.
constexpr std::span<const ArgSpec> kNone{};
constexpr ArgSpec kScanArgs[] = {{"skipNodeModules", Boolean}, {"scanSnapshots", Boolean}, {"keepPaths", Texts}};
constexpr ArgSpec kCleanArgs[] = {{"paths", Texts},
                                  {"trashPaths", OptionalTexts},
                                  {"ignoreSystemWriteFailures", Boolean},
                                  {"keepPaths", Texts},
                                  {"scanStartedAt", OptionalU64}};
constexpr ArgSpec kAutoCleanArgs[] = {
    {"enabled", Boolean}, {"intervalDays", U64}, {"onLowDisk", Boolean}, {"belowBytes", U64}, {"keepPaths", Texts}};
constexpr ArgSpec kPathArg[] = {{"path", Text}};
constexpr ArgSpec kPathsArg[] = {{"paths", Texts}};
constexpr ArgSpec kIdsArg[] = {{"ids", Texts}};
constexpr ArgSpec kNamesArg[] = {{"names", Texts}};
constexpr ArgSpec kEnabledArg[] = {{"enabled", Boolean}};
constexpr ArgSpec kUrlArg[] = {{"url", Text}};
constexpr ArgSpec kVersionArg[] = {{"version", Text}};

// command_signatures reports these in this order; dispatch_command takes the first entry whose
// name matches.
constexpr Command kCommands[] = {
    {"start_scan", Runs::Async, run_start_scan, kScanArgs, "ScanResults"},
    {"cancel_scan", Runs::Instant, run_cancel_scan, kNone, "null"},
    {"clean_files", Runs::Serial, run_clean_files, kCleanArgs, "CleanResult"},
    {"empty_trash", Runs::Serial, run_empty_trash, kNone, "u64"},
    {"explore_path", Runs::Async, run_explore_path, kPathArg, "ExploreResult"},
    {"list_volumes", Runs::Read, run_list_volumes, kNone, "Volume[]"},
    {"explorer_roots", Runs::Read, run_explorer_roots, kNone, "string[]"},
    {"get_disk_status", Runs::Read, run_get_disk_status, kNone, "DiskStatus"},
    {"delete_snapshots", Runs::Serial, run_delete_snapshots, kIdsArg, "CleanResult"},
    {"get_monitor_config", Runs::Read, run_get_monitor_config, kNone, "MonitorConfig"},
    {"set_monitor_config", Runs::Serial, run_set_monitor_config, kEnabledArg, "MonitorConfig"},
    {"set_auto_clean_config", Runs::Serial, run_set_auto_clean_config, kAutoCleanArgs, "MonitorConfig"},
    {"run_auto_clean_now", Runs::Serial, run_run_auto_clean_now, kNone, "boolean"},
    {"take_auto_clean_runs", Runs::Serial, run_take_auto_clean_runs, kNone, "AutoCleanRun[]"},
    {"get_prescan_status", Runs::Read, run_get_prescan_status, kNone, "PrescanStatus"},
    {"set_prescan_enabled", Runs::Serial, run_set_prescan_enabled, kEnabledArg, "PrescanStatus"},
    {"set_selected_volumes", Runs::Serial, run_set_selected_volumes, kPathsArg, "null"},
    {"get_unreadable_settings", Runs::Read, run_get_unreadable_settings, kNone, "string[]"},
    {"check_running_apps", Runs::Read, run_check_running_apps, kNamesArg, "string[]"},
    {"has_full_disk_access", Runs::Instant, run_has_full_disk_access, kNone, "boolean"},
    {"open_full_disk_access_settings", Runs::Instant, run_open_full_disk_access_settings, kNone, "null"},
    {"shell_version", Runs::Instant, run_shell_version, kNone, "string", Host::Desktop},
    {"shell_autostart_is_enabled", Runs::Instant, run_shell_autostart_is_enabled, kNone, "boolean", Host::Desktop},
    {"shell_autostart_enable", Runs::Instant, run_shell_autostart_enable, kNone, "null", Host::Desktop},
    {"shell_autostart_disable", Runs::Instant, run_shell_autostart_disable, kNone, "null", Host::Desktop},
    {"shell_open_url", Runs::Instant, run_shell_open_url, kUrlArg, "null", Host::Desktop},
    {"shell_restart", Runs::Instant, run_shell_restart, kNone, "null", Host::Desktop},
    {"shell_update_check", Runs::Async, run_shell_update_check, kNone, "UpdateOffer | null", Host::Desktop},
    {"shell_update_install", Runs::Async, run_shell_update_install, kVersionArg, "null", Host::Desktop},
};

// A body that throws is a bug; the page still gets exactly one answer.
Expected<Json> run_guarded(const Command& command, App& app, const Json& args) {
  // The reader holds the body to its declared arguments; an undeclared read throws
  // std::logic_error, which the catch below turns into an "internal error" answer.
  try {
    CommandArgs reader(command.name, args, command.args);
    return command.body(app, reader);
  } catch (const std::exception& e) {
    return Error{std::string("internal error: ") + e.what()};
  }
}

}  // namespace

std::vector<CommandSignature> command_signatures() {
  std::vector<CommandSignature> out;
  // One signature per table entry, desktop-only commands included.
  for (const Command& command : kCommands) out.push_back({command.name, command.args, command.answer});
  return out;
}

// Answers false for an unknown name, or for a desktop-only command with no desktop, and then
// respond is never called.
bool dispatch_command(App& app, CommandHost& host, std::string_view name, Json args, Respond respond) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    if (command.host == Host::Desktop && !app.desktop) return false;
    // command refers into the static table and App lives until exit. args and respond are moved
    // into the work, so it owns them on whatever thread runs it.
    auto work = [&app, &command, args = std::move(args), respond = std::move(respond)] {
      respond(run_guarded(command, app, args));
    };
    switch (command.runs) {
      // Instant work runs and answers before dispatch_command returns.
      case Runs::Instant: work(); break;
      case Runs::Serial: host.run_serial(std::move(work)); break;
      // Read and Async entries both get a thread of their own at once, so neither waits behind the
      // serial queue.
      case Runs::Read:
      case Runs::Async: host.run_async(std::move(work)); break;
    }
    // true means respond is called once, now or later on another thread.
    return true;
  }
  return false;
}

}  // namespace kelpa
