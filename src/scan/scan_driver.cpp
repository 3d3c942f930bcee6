#include "scan/scan_driver.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "scan/keep_filter.h"
#include "scan/keep_list.h"
#include "scan/path_helpers.h"
#include "scan/shared_walks.h"

namespace kelpa {
namespace {

// Steps that run at once. Each walk brings its own helpers; more steps at once mostly keep more
// reads in flight when the folders are not in memory yet, and let the short steps pass the long.
inline constexpr unsigned kStepsAtOnce = 8;

// The work settled before the steps runs beside them, under whichever step the view shows; its
// paths and its own byte count would read as that step's, and its total as a figure going back.
class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

// A step's events reach the view only once every step before it is done; until then its status and
// its latest progress wait here. Progress counts the step's own bytes: the figure passed on adds
// those of the steps before it, so the view's total grows step after step as when they ran in turn.
// Every sink of a scan shares one lock, so no two events cross.
class StepEvents final : public EventSink {
 public:
  StepEvents(std::mutex& order, EventSink& out) : order_(order), out_(out) {}

  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(order_);
    if (live_) {
      pass_on(event, payload);
      return;
    }
    // Progress that nobody saw is worth only its last figure.
    if (event == "scan-progress" && !held_.empty() && held_.back().first == event) {
      held_.back().second = payload;
      return;
    }
    held_.emplace_back(std::string(event), payload);
  }

  // Called with the lock held, once the steps before this one are done and `base` bytes counted.
  void go_live(uint64_t base) {
    base_ = base;
    live_ = true;
    for (const auto& [event, payload] : held_) pass_on(event, payload);
    held_.clear();
  }

 private:
  void pass_on(std::string_view event, const Json& payload) {
    if (event != "scan-progress" || base_ == 0) {
      out_.emit(event, payload);
      return;
    }
    Json shifted = payload;
    shifted["bytesScanned"] = payload["bytesScanned"].get<uint64_t>() + base_;
    out_.emit(event, shifted);
  }

  std::mutex& order_;
  EventSink& out_;
  bool live_ = false;
  uint64_t base_ = 0;
  std::vector<std::pair<std::string, Json>> held_;
};

class StepRunner {
 public:
  StepRunner(ScanFacts& facts, EventSink& events, const std::atomic<bool>& cancel, std::vector<const ScanStep*> steps)
      : facts_(facts), steps_(std::move(steps)), done_(steps_.size(), false) {
    for (size_t i = 0; i < steps_.size(); ++i) {
      sinks_.push_back(std::make_unique<StepEvents>(order_, events));
      contexts_.push_back(std::make_unique<ProgressContext>(*sinks_[i], facts.platform.clock, cancel, "scan-progress"));
      contexts_.back()->share_walks(walks_);
    }
    if (!sinks_.empty()) {
      std::lock_guard lock(order_);
      sinks_[0]->go_live(0);
    }
  }

  void run() {
    std::vector<std::thread> helpers;
    try {
      for (unsigned i = 1; i < kStepsAtOnce && i < steps_.size(); ++i) helpers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer workers only take longer; the calling thread alone runs every step.
    }
    work();
    for (auto& helper : helpers) helper.join();
    if (failure_) std::rethrow_exception(failure_);
  }

  bool met_refused() const {
    return std::any_of(contexts_.begin(), contexts_.end(), [](const auto& context) { return context->met_refused(); });
  }
  const LinkedFiles& linked_files() { return walks_.linked_files(); }
  bool met_unshown() const {
    return std::any_of(contexts_.begin(), contexts_.end(), [](const auto& context) { return context->met_unshown(); });
  }

 private:
  void work() {
    for (size_t i = next_.fetch_add(1); i < steps_.size(); i = next_.fetch_add(1)) {
      const ScanStep& step = *steps_[i];
      ProgressContext& progress = *contexts_[i];
      sinks_[i]->emit("scan-status", Json(step.status));
      try {
        if (step.run) {
          ScanState state{facts_.platform, facts_.home,       progress,       facts_.options,
                          facts_.now,      facts_.user_roots, facts_.results, facts_.projects};
          step.run(state);
        }
      } catch (...) {
        std::lock_guard lock(order_);
        if (!failure_) failure_ = std::current_exception();
      }
      // The throttle may have held back the step's last figures; the view then shows its true total.
      progress.settle();
      finish(i);
    }
  }

  void finish(size_t step) {
    std::lock_guard lock(order_);
    done_[step] = true;
    while (front_ < steps_.size() && done_[front_]) {
      base_ += contexts_[front_]->bytes_total();
      if (++front_ < steps_.size()) sinks_[front_]->go_live(base_);
    }
  }

  ScanFacts& facts_;
  // Places for as many threads as cores, shared by the walks' own threads, their helpers and the
  // hashing of duplicates: more made a warm scan's walks crowd out that hashing. A scan whose reads
  // wait on the disk gets more, to keep more reads in flight.
  SharedWalks walks_{core_count(), (kThreadsPerCoreOnDisk - 1) * core_count()};
  std::vector<const ScanStep*> steps_;
  std::vector<std::unique_ptr<StepEvents>> sinks_;
  std::vector<std::unique_ptr<ProgressContext>> contexts_;
  std::atomic<size_t> next_{0};
  std::mutex order_;
  std::vector<bool> done_;  // guarded by order_
  size_t front_ = 0;        // the first step not done; its events go straight out
  uint64_t base_ = 0;       // the bytes of the steps before front_
  std::exception_ptr failure_;
};

}  // namespace

ScanControl::Token ScanControl::begin_pass() {
  auto token = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  std::erase_if(live_, [](const auto& pass) { return pass.expired(); });
  live_.push_back(token);
  return token;
}

void ScanControl::cancel() {
  std::lock_guard lock(mutex_);
  for (const auto& pass : live_) {
    if (auto flag = pass.lock()) flag->store(true);
  }
}

Expected<ScanResults> start_scan(const platform::Platform& host, EventSink& events, ScanControl& control,
                                 const ScanOptions& options, std::span<const ScanStep> steps, ScanPreparation prepare) {
  // A scan would offer what such an entry was meant to keep: it waits until the entry is mended.
  if (auto refusal = unplaced_keep_refusal(options.keep_paths)) return Error{*refusal};
  auto home = home_dir(host.env);
  if (!home) return Error{std::string(kNoHomeError)};

  ScanControl::Token cancel = control.begin_pass();
  // A cancel ends the outside programs the steps are waiting for, rather than waiting for them.
  auto processes = host.processes.stopped_by(*cancel);
  const platform::Platform platform = host.with_processes(*processes);
  NoEvents unheard;
  ProgressContext quiet(unheard, platform.clock, *cancel, "scan-progress");
  ScanFacts facts{platform, *home, options, quiet};
  facts.results.scan_started_ms = platform.clock.wall_ns() / 1'000'000;
  facts.now = platform.clock.wall_seconds();
  if (prepare) prepare(facts);
  if (!facts.projects.valid()) {
    // A table without a project search finds no projects.
    std::promise<std::vector<std::string>> none;
    none.set_value({});
    facts.projects = none.get_future().share();
  }

  std::vector<const ScanStep*> chosen;
  for (const ScanStep& step : steps) {
    if (!step.snapshots_only || options.scan_snapshots) chosen.push_back(&step);
  }
  StepRunner runner(facts, events, *cancel, std::move(chosen));
  runner.run();
  facts.results.unreadable_folders = quiet.met_refused() || runner.met_refused();
  facts.results.unshown_names = quiet.met_unshown() || runner.met_unshown();

  if (cancel->load()) return Error{"cancelled"};
  drop_unofferable_items(facts.results);
  drop_kept_items(facts.results, platform.fs, options.keep_paths,
                  [&](std::string_view kept, const SubItem& row) { return kept_size_on_disk(platform, kept, row); });
  // Last, on the rows as offered: a name a kept path holds is no longer in them.
  runner.linked_files().settle(facts.results,
                               [&](std::string_view name) { return matches_keep_list(name, options.keep_paths); });
  return std::move(facts.results);
}

}  // namespace kelpa
