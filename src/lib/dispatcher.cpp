#include "lib/dispatcher.h"

#include <exception>

#include "clean/clean_files.h"
#include "clean/recycle_bin.h"
#include "clean/running_apps.h"
#include "lib/command_args.h"
#include "scan/scan_driver.h"

namespace kelpa {
namespace {

using Body = Expected<Json> (*)(App&, CommandArgs&);

template <class T>
Expected<Json> to_answer(Expected<T> result) {
  if (!result) return Error{result.error()};
  Json j = result.value();
  return j;
}

Expected<Json> run_start_scan(App& app, CommandArgs& args) {
  ScanOptions options;
  options.skip_node_modules = args.boolean("skipNodeModules");
  options.scan_snapshots = args.boolean("scanSnapshots");
  options.keep_paths = args.texts("keepPaths");
  if (!args.ok()) return Error{args.error()};
  return to_answer(start_scan(app, options));
}

Expected<Json> run_cancel_scan(App& app, CommandArgs&) {
  app.scan_control.cancel.store(true);
  return Json(nullptr);
}

Expected<Json> run_clean_files(App& app, CommandArgs& args) {
  CleanRequest request;
  request.paths = args.texts("paths");
  request.trash_paths = args.optional_texts("trashPaths");
  request.ignore_system_write_failures = args.boolean("ignoreSystemWriteFailures");
  request.keep_paths = args.texts("keepPaths");
  if (!args.ok()) return Error{args.error()};
  return to_answer(clean_files(app, request));
}

Expected<Json> run_empty_trash(App& app, CommandArgs&) { return to_answer(empty_trash(app)); }

Expected<Json> run_check_running_apps(App& app, CommandArgs& args) {
  auto names = args.texts("names");
  if (!args.ok()) return Error{args.error()};
  return Json(check_running_apps(app.platform.processes, names));
}

enum class Runs { Serial, Async };

struct Command {
  std::string_view name;
  Runs runs;
  Body body;
};

constexpr Command kCommands[] = {
    {"start_scan", Runs::Async, run_start_scan},
    {"cancel_scan", Runs::Serial, run_cancel_scan},
    {"clean_files", Runs::Serial, run_clean_files},
    {"empty_trash", Runs::Serial, run_empty_trash},
    {"check_running_apps", Runs::Serial, run_check_running_apps},
};

// A body that throws is a bug; the page still gets exactly one answer.
Expected<Json> run_guarded(const Command& command, App& app, const Json& args) {
  try {
    CommandArgs reader(command.name, args);
    return command.body(app, reader);
  } catch (const std::exception& e) {
    return Error{std::string("internal error: ") + e.what()};
  }
}

}  // namespace

bool dispatch_command(App& app, CommandHost& host, std::string_view name, Json args, Respond respond) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    auto work = [&app, &command, args = std::move(args), respond = std::move(respond)] {
      respond(run_guarded(command, app, args));
    };
    if (command.runs == Runs::Async) {
      host.run_async(std::move(work));
    } else {
      host.run_serial(std::move(work));
    }
    return true;
  }
  return false;
}

}  // namespace kelpa
