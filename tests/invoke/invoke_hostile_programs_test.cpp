// Programs that a repository or the session names, exchanges that never finish, and files nested
// past the wire format's limit: nothing runs, nothing hangs, nothing crashes, every canary stays.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

// Cancels the scan the tool runs as request 1, reads until the scan has answered and ends the tool;
// the time from the cancel to that answer.
std::chrono::steady_clock::duration cancel_and_finish(testing::InvokeProcess& tool, std::vector<Json>& lines) {
  auto cancelled_at = std::chrono::steady_clock::now();
  tool.send({{"id", 2}, {"cmd", "cancel_scan"}, {"args", Json::object()}});
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    if (answer(lines, 1)) break;
  }
  auto took = std::chrono::steady_clock::now() - cancelled_at;
  tool.close_input();
  EXPECT_EQ(tool.finish(lines), 0);
  return took;
}

#ifndef _WIN32
// A repository whose configuration and hooks name a program at every turn, run by a session whose
// environment and own git configuration do the same: a scan lists its refs and a clean removes
// them, and not one of those programs starts.
TEST(InvokeHostilePrograms, GitRunsNothingTheRepositoryOrTheSessionNames) {
  CanaryTree tree;
  const fs::path repo = tree.home_host() / "Development/shop";
  testing::rewritten_repo(repo);
  testing::add_stash_entries(repo, 1);
  testing::git(repo, {"reflog", "expire", "--expire=now", "--all"});
  const fs::path ran = tree.root.path() / "ran.log";
  auto program = [&](const std::string& name) {
    fs::path path = tree.root.path() / "programs" / name;
    write(path, "#!/bin/sh\necho '" + name + "' >> '" + ran.string() + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  };
  for (const char* hook : {"reference-transaction", "pre-auto-gc", "post-rewrite", "post-index-change", "post-checkout",
                           "pre-commit", "post-update", "push-to-checkout"}) {
    program(std::string("hooks/") + hook);
    fs::copy_file(program(std::string("own-hooks/") + hook), repo / ".git/hooks" / hook,
                  fs::copy_options::overwrite_existing);
  }
  write(repo / ".gitattributes", "* filter=x diff=x\n");
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"core.hooksPath", (tree.root.path() / "programs/hooks").string()},
      {"core.fsmonitor", program("fsmonitor")},
      {"core.pager", program("pager")},
      {"pager.stash", program("stash-pager")},
      {"core.editor", program("editor")},
      {"sequence.editor", program("sequence-editor")},
      {"core.askPass", program("askpass")},
      {"credential.helper", "!" + program("credential")},
      {"core.sshCommand", program("ssh")},
      {"core.alternateRefsCommand", program("alternate-refs")},
      {"log.showSignature", "true"},
      {"gpg.program", program("gpg")},
      {"diff.external", program("external-diff")},
      {"diff.x.textconv", program("textconv")},
      {"filter.x.clean", program("filter-clean")},
      {"filter.x.smudge", program("filter-smudge")},
      {"filter.x.process", program("filter-process")},
      {"protocol.allow", "always"},
      {"gc.auto", "1"},
      {"gc.autoPackLimit", "1"},
      {"gc.autoDetach", "false"},
  };
  // Set last: from here on every git this test runs would start them too.
  for (const auto& [key, value] : settings) testing::git(repo, {"config", key, value});
  const fs::path session = tree.root.path() / "session";
  write(session / ".gitconfig", "[core]\n\thooksPath = " + (tree.root.path() / "programs/hooks").string() +
                                    "\n\tfsmonitor = " + program("global-fsmonitor") + "\n");
  EnvChanges env = tree.env();
  env["HOME"] = session.string();
  env["XDG_CONFIG_HOME"] = session.string();
  env["GIT_EXTERNAL_DIFF"] = program("env-external-diff");
  env["GIT_PAGER"] = program("env-pager");
  env["GIT_EDITOR"] = program("env-editor");
  env["GIT_ASKPASS"] = program("env-askpass");
  env["SSH_ASKPASS"] = program("env-ssh-askpass");
  env["GIT_SSH_COMMAND"] = program("env-ssh");
  env["GIT_CONFIG_COUNT"] = "1";
  env["GIT_CONFIG_KEY_0"] = "core.fsmonitor";
  env["GIT_CONFIG_VALUE_0"] = program("env-fsmonitor");
  env["GIT_CONFIG_PARAMETERS"] = "'core.pager'='" + program("env-parameters-pager") + "'";
  const std::string item = "gitrefs://" + tree.win("~\\Development\\shop");
  auto before = tree.sums();

  Json clean = clean_request({item}, {}, false);
  clean["id"] = 2;

  auto lines = testing::invoke_answered({scan_request(1), clean}, env);

  std::string started;
  if (std::ifstream log(ran); log) started.assign(std::istreambuf_iterator<char>(log), {});
  EXPECT_EQ(started, "");
  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> listed;
  for (const auto& found : (*answer(lines, 1))["value"]["gitRefs"]["items"]) listed.push_back(found["path"]);
  EXPECT_EQ(listed, std::vector<std::string>{item});
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"]["errors"], Json::array());
  EXPECT_EQ(tree.sums(), before);
  EXPECT_EQ(testing::git(repo, {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "for-each-ref",
                                "refs/original"}),
            "");
}

// Outside programs that never end, at every place a scan starts one: once some of them run, a
// cancel ends each of them and the scan answers "cancelled" long before any of their time-outs
// (30 s and more). Each tells a FIFO its name and process id as it starts.
TEST(InvokeHostilePrograms, ACancelledScanEndsTheOutsideProgramsItWaitsFor) {
  CanaryTree tree;
  testing::rewritten_repo(tree.home_host() / "Development/shop");
  fs::create_directories(tree.home_host() / ".rustup/toolchains/stable-x86_64-pc-windows-msvc");
  const fs::path fifo = tree.root.path() / "started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read and write, so the reader never sees an end and no starting program waits for a reader.
  int started = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(started, 0);
  const fs::path tools = tree.root.path() / "tools";
  for (const fs::path& program : {tools / "git", tools / "rustup", tree.host("Windows/System32/tasklist.exe"),
                                  tree.host("Windows/System32/vssadmin.exe"),
                                  tree.host("Windows/System32/WindowsPowerShell/v1.0/powershell.exe")}) {
    write(program,
          "#!/bin/sh\necho \"" + program.filename().string() + " $$\" > '" + fifo.string() + "'\nexec sleep 600\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  EnvChanges env = tree.env();
  const char* path = std::getenv("PATH");
  env["PATH"] = tools.string() + ":" + (path ? path : "/usr/bin:/bin");
  auto before = tree.sums();
  std::map<std::string, pid_t> running;
  std::string pending;
  // Every line the FIFO holds now, waiting up to `wait_ms` for the first.
  auto read_started = [&](int wait_ms) {
    struct pollfd ready = {started, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return;
    char buffer[512];
    for (ssize_t n; (n = ::read(started, buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      running[line.substr(0, line.find(' '))] = std::stoi(line.substr(line.find(' ') + 1));
    }
  };

  testing::InvokeProcess tool(env);
  Json scan = scan_request(1);
  scan["args"]["scanSnapshots"] = true;
  tool.send(scan);
  for (int i = 0; i < 100 && running.size() < 3; ++i) read_started(1000);
  ASSERT_GE(running.size(), 3u) << "the scan started too few of the outside programs";
  std::vector<Json> lines;
  EXPECT_LT(cancel_and_finish(tool, lines), std::chrono::seconds(10));
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ(*answer(lines, 1), (Json{{"id", 1}, {"ok", false}, {"error", "cancelled"}}));
  read_started(0);
  ::close(started);
  for (const auto& [name, pid] : running) {
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << name << " still runs";
  }
  EXPECT_EQ(tree.sums(), before);
}

// A registry.json whose Run list holds an array nested far past the limit: removing a startup
// entry answers that the list could not be opened and leaves the file byte for byte as it was.
TEST(InvokeHostileFiles, ARegistryFileNestedPastTheLimitIsRefusedAndKept) {
  CanaryTree tree;
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  {
    testing::HostRegistry registry((tree.root.path() / "data").string());
    registry.set(run, testing::reg_sz("KelpaTestDead", tree.home() + "\\Gone\\app.exe"));
  }
  const fs::path file = tree.root.path() / "data/com.kelpa.app/registry.json";
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  size_t list = text.find('[');
  ASSERT_NE(list, std::string::npos) << text;
  text.insert(list + 1, std::string(100'000, '[') + std::string(100'000, ']') + ",");
  write(file, text);
  const uint64_t sum = checksum(file);

  auto lines = testing::invoke_all({clean_request({"startup-reg://Run/KelpaTestDead"}, {}, true)}, tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)["value"]["errors"],
            Json::array({{{"path", "startup-reg://Run/KelpaTestDead"},
                          {"error", "Couldn't open the startup list. Nothing was changed."}}}));
  EXPECT_EQ(checksum(file), sum);
}

// A folder-size cache, fresh by its times, whose rows of the user's Docs name another user's diary
// and a climb out of the folder: the file is dropped whole and Docs is listed as it is.
TEST(InvokeHostileFiles, ForgedFolderSizeCacheRowsAreNeverServed) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::string docs = tree.win("~\\Docs");
  const Json rows = Json::array({{{"n", "report.txt"}, {"s", 1}},
                                 {{"n", "..\\..\\bob"}, {"s", 5}, {"d", true}},
                                 {{"n", tree.win("~bob\\diary.txt")}, {"s", 3}}});
  const Json entry = {{"sz", 9}, {"at", static_cast<uint64_t>(std::time(nullptr))}, {"mt", 0}, {"ch", rows}};
  write(folder / "prescan_config.json", R"({"prescanEnabled": true})");
  write(folder / "prescan_cache.json", Json{{"dirs", {{docs, entry}}}}.dump());
  auto before = tree.sums();

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", docs}}}}}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["fromCache"], false) << value.dump();
  std::vector<std::string> names;
  for (const auto& row : value["entries"]) names.push_back(row["name"]);
  EXPECT_EQ(names, std::vector<std::string>{"report.txt"});
  EXPECT_EQ(tree.sums(), before);
}

// Settings files nested past the limit are read as damaged ones: the defaults answer, and the
// files stay as they were.
TEST(InvokeHostileFiles, SettingsFilesNestedPastTheLimitStayAsTheyWere) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  for (const char* name : {"monitor_config.json", "scan_volumes.json", "prescan_config.json", "prescan_cache.json"}) {
    write(folder / name, R"({"keepPaths":)" + deep + "}");
  }
  std::map<std::string, uint64_t> before;
  for (const auto& e : fs::directory_iterator(folder)) before[e.path().filename().string()] = checksum(e.path());

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "get_monitor_config"}, {"args", Json::object()}},
                                    {{"id", 2}, {"cmd", "get_prescan_status"}, {"args", Json::object()}}},
                                   tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["keepPaths"], Json::array()) << answer(lines, 1)->dump();
  ASSERT_NE(answer(lines, 2), nullptr);
  std::map<std::string, uint64_t> after;
  for (const auto& e : fs::directory_iterator(folder)) after[e.path().filename().string()] = checksum(e.path());
  // The user's settings are kept beside themselves, untouched; the cache holds no choice of theirs.
  std::map<std::string, uint64_t> expected;
  for (const auto& [name, sum] : before) expected[name == "prescan_cache.json" ? name : name + ".unreadable"] = sum;
  EXPECT_EQ(after, expected);
}

#endif

// A process that holds Ollama's port and sends one byte a second: the scan answers, at once when
// it is cancelled while the exchange runs, and otherwise once the exchange's deadline has passed.
TEST(InvokeHostileExchanges, AServerSendingOneByteASecondHoldsNoScan) {
#ifndef KELPA_TEST_SEAMS
  GTEST_SKIP() << "only a test build lets kelpa-invoke talk to a server of the test's own";
#endif
  CanaryTree tree;
  std::promise<void> asked;
  std::once_flag once;
  testing::LoopbackServer server([&](auto&, auto&, auto&) {
    std::call_once(once, [&] { asked.set_value(); });
    return testing::ServerAction::trickle(200, R"({"models":[]})" + std::string(200, ' '));
  });
  EnvChanges env = tree.env();
  env["KELPA_TEST_OLLAMA_PORT"] = std::to_string(server.port());
  env["OLLAMA_MODELS"] = std::nullopt;
  auto before = tree.sums();

  testing::InvokeProcess tool(env);
  tool.send(scan_request(1));
  ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  std::vector<Json> lines;
  // The exchange's own deadline is 3 s: the scan ended before it, so the cancel ended it.
  EXPECT_LT(cancel_and_finish(tool, lines), std::chrono::seconds(2));
  ASSERT_NE(answer(lines, 1), nullptr);
  ASSERT_NE(answer(lines, 2), nullptr);

  lines = testing::invoke_all({scan_request(3)}, env);
  ASSERT_NE(answer(lines, 3), nullptr);
  for (const auto& item : (*answer(lines, 3))["value"]["aiAppJunk"]["items"]) {
    EXPECT_NE(item["categoryName"], "Ollama Backup Copies");
  }
  EXPECT_EQ(tree.sums(), before);
}

// A clean of a backup copy against the same server gives up at the exchange's deadline, and the
// clean queued behind it is answered.
TEST(InvokeHostileExchanges, AServerSendingOneByteASecondHoldsNoClean) {
#ifndef KELPA_TEST_SEAMS
  GTEST_SKIP() << "only a test build lets kelpa-invoke talk to a server of the test's own";
#endif
  CanaryTree tree;
  testing::LoopbackServer server(
      [](auto&, auto&, auto&) { return testing::ServerAction::trickle(200, std::string(200, ' ')); });
  EnvChanges env = tree.env();
  env["KELPA_TEST_OLLAMA_PORT"] = std::to_string(server.port());
  Json after = clean_request({tree.win("~\\AppData\\Local\\Temp\\other\\junk.bin")}, {}, false);
  after["id"] = 2;
  auto before = tree.sums();

  auto lines = testing::invoke_all(
      {clean_request({"ollama://backup/sha256:" + std::string(64, 'a')}, {}, false), after}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"][0]["error"],
            "Ollama isn't running. Start Ollama, then clean again.");
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"]["errors"], Json::array());
  EXPECT_EQ(tree.sums(), before);
}

#ifndef _WIN32
// A repository with a backup ref from an old rewrite, a branch deleted by mistake, a commit dropped
// by "reset --hard" and a stash whose log went missing: the scan offers the backup ref alone, and
// the clean takes it and nothing that a reflog or the stash still reaches.
TEST(InvokeHostileRepositories, LeftoverRefsTakeNoRecoverableWork) {
  CanaryTree tree;
  const fs::path repo = tree.home_host() / "Development/shop";
  testing::old_rewrite_repo(repo);
  testing::git(repo, {"update-ref", "-d", "refs/original/refs/heads/side"});
  const testing::RecoverableWork work = testing::recoverable_work(repo);
  const std::string stash = testing::stash_without_log(repo);
  const std::string reflog = testing::git(repo, {"reflog", "--format=%H %gs"});
  const std::string item = "gitrefs://" + tree.win("~\\Development\\shop");
  auto before = tree.sums();

  auto scanned = testing::invoke_answered({scan_request(1)}, tree.env());
  auto lines = testing::invoke_answered({clean_request({item}, {}, false)}, tree.env());

  ASSERT_NE(answer(scanned, 1), nullptr);
  const Json& items = (*answer(scanned, 1))["value"]["gitRefs"]["items"];
  ASSERT_EQ(items.size(), 1u) << items.dump();
  EXPECT_EQ(items[0]["categoryName"], "shop \u2014 1 dead ref");
  EXPECT_EQ(items[0]["subItems"].size(), 1u) << items.dump();
  EXPECT_EQ(items[0]["subItems"][0]["name"], "refs/original/refs/heads/main");
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_EQ(testing::git(repo, {"for-each-ref", "--format=%(refname)", "refs/original"}), "");
  for (const std::string& canary : {work.deleted_branch, work.reset_away, stash, stash + "^2"}) {
    testing::git(repo, {"cat-file", "-e", canary + "^{tree}"});
  }
  EXPECT_EQ(testing::git(repo, {"rev-parse", "refs/stash"}), stash);
  EXPECT_EQ(testing::git(repo, {"reflog", "--format=%H %gs"}), reflog);
  testing::git(repo, {"fsck", "--no-progress", "--strict"});
  EXPECT_EQ(tree.sums(), before);
}

// A repository's leftover refs piped to the tool, as a script would, with a git whose garbage
// collection never ends: whether the input ends right after the request or while gc runs, the refs
// are removed, gc is ended at once (or never starts), and the clean answers within a second that
// git will reclaim the space later.
TEST(InvokeHostilePrograms, TheEndOfInputRemovesTheRefsAndEndsOnlyAStuckGitGc) {
  const struct {
    const char* when;
    bool after_gc_starts;
  } cases[] = {{"input closed after the request", false}, {"input closed while gc runs", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    CanaryTree tree;
    const fs::path repo = tree.home_host() / "Development/shop";
    testing::backup_refs_repo(repo);
    testing::StuckGit git(tree.root.path() / "gc-started");
    ASSERT_TRUE(git.ready());
    const fs::path tools = tree.root.path() / "tools";
    write(tools / "git", "#!/bin/sh\n" + git.script());
    fs::permissions(tools / "git", fs::perms::owner_all);
    EnvChanges env = tree.env();
    const char* path = std::getenv("PATH");
    env["PATH"] = tools.string() + ":" + (path ? path : "/usr/bin:/bin");
    const std::string repository = tree.win("~\\Development\\shop");
    auto before = tree.sums();

    testing::InvokeProcess tool(env);
    tool.send(clean_request({"gitrefs://" + repository}, {}, false));
    pid_t gc = 0;
    if (c.after_gc_starts) {
      gc = git.wait_started();
      ASSERT_NE(gc, 0) << "git gc never started";
    }
    const auto closed_at = std::chrono::steady_clock::now();
    tool.close_input();
    std::vector<Json> lines;
    while (!answer(lines, 1)) {
      auto line = tool.next();
      if (!line) break;
      lines.push_back(*line);
    }
    if (c.after_gc_starts) {
      EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::seconds(1));
    }
    EXPECT_EQ(tool.finish(lines), 0);

    ASSERT_NE(answer(lines, 1), nullptr);
    // What the refs' own files held may be booked beside the note: only the note is asked for.
    const Json& errors = (*answer(lines, 1))["value"]["errors"];
    ASSERT_EQ(errors.size(), 1u) << errors.dump();
    EXPECT_EQ(errors[0]["path"], "gitrefs://" + repository);
    EXPECT_EQ(errors[0]["error"],
              "Its leftover refs were removed, but Kelpa was closing, so git's clean-up after them was stopped. git "
              "will reclaim the space itself later.");
    EXPECT_EQ(testing::git(repo, {"for-each-ref", "--format=%(refname)", "refs/original"}), "");
    if (!gc) gc = git.wait_started(0);
    if (gc) {
      EXPECT_TRUE(testing::StuckGit::gone(gc)) << "git gc still runs";
    }
    EXPECT_EQ(tree.sums(), before);
  }
}

// An auto-clean run still going when the input ends stops as at a quit: here it waits on a
// tasklist that never ends, which the end of input ends at once, and the tool exits well before
// the minute tasklist is otherwise given, with nothing removed.
TEST(InvokeHostilePrograms, TheEndOfInputStopsAnAutoCleanRunThatIsStillGoing) {
  CanaryTree tree;
  write(tree.home_host() / "AppData/Local/Temp/junk.tmp", "junk");
  testing::StuckGit tasklist(tree.root.path() / "tasklist-started");
  ASSERT_TRUE(tasklist.ready());
  const fs::path program = tree.host("Windows/System32/tasklist.exe");
  write(program, "#!/bin/sh\n" + tasklist.stuck() + "\n");
  fs::permissions(program, fs::perms::owner_all);
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  tool.send({{"id", 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  const pid_t stuck = tasklist.wait_started();
  ASSERT_NE(stuck, 0) << "tasklist never started";
  const auto closed_at = std::chrono::steady_clock::now();
  tool.close_input();
  std::vector<Json> lines;
  EXPECT_EQ(tool.finish(lines), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::seconds(45));

  EXPECT_TRUE(testing::StuckGit::gone(stuck)) << "tasklist still runs";
  EXPECT_TRUE(fs::exists(tree.home_host() / "AppData/Local/Temp/junk.tmp"));
  EXPECT_EQ(tree.sums(), before);
}

// The calling thread kept to one CPU while this lives, so a process started meanwhile and every
// thread it makes stay there; the thread's own CPUs are back afterwards.
class OnOneCpu {
 public:
  explicit OnOneCpu(int cpu) {
    pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  ~OnOneCpu() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t before_;
};

// A thread of normal priority that keeps one CPU busy while this lives: a thread of the idle class
// on that CPU then gets next to none of it, as on a loaded machine.
class BusyCpu {
 public:
  explicit BusyCpu(int cpu)
      : thread_([this, cpu] {
          OnOneCpu here(cpu);
          while (!done_.load(std::memory_order_relaxed)) {
          }
        }) {}
  ~BusyCpu() {
    done_.store(true);
    thread_.join();
  }
  BusyCpu(const BusyCpu&) = delete;
  BusyCpu& operator=(const BusyCpu&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// An auto-clean run inside a large cache folder when the input ends, on a CPU that another thread
// keeps busy, where the run's idle-class thread gets next to no time: it stops between two entries
// of that folder rather than going through the rest of it at that pace, so the tool exits at once.
// What went of the folder is booked, byte for byte, and the folder is not listed as removed while
// part of it is still there; no canary is touched.
TEST(InvokeHostilePrograms, TheEndOfInputStopsAnAutoCleanRunInsideTheFolderItIsRemoving) {
  CanaryTree tree;
  const fs::path temp = tree.home_host() / "AppData/Local/Temp";
  const fs::path cache = temp / "big";
  std::map<fs::path, uint64_t> sizes;
  for (int folder = 0; folder < 40; ++folder) {
    const fs::path inside = cache / ("d" + std::to_string(folder));
    fs::create_directories(inside);
    for (int file = 0; file < 1000; ++file) {
      const fs::path path = inside / ("f" + std::to_string(file));
      std::ofstream(path, std::ios::binary) << std::string(100 + file, 'x');
      struct stat st;
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      sizes[path] = std::min(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
    }
  }
  make_old_tree(temp);
  auto before = tree.sums();
  const std::string cache_path = tree.win("~\\AppData\\Local\\Temp\\big");
  cpu_set_t mine;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mine)) ++cpu;

  std::optional<testing::InvokeProcess> tool;
  {
    OnOneCpu pinned(cpu);
    tool.emplace(auto_clean_env(tree));
  }
  tool->send({{"id", 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  std::vector<Json> lines;
  bool reached = false;
  while (!reached) {
    auto line = tool->next();
    if (!line) break;
    lines.push_back(*line);
    if (line->value("event", "") == "auto-clean-finished") break;
    if (line->value("event", "") != "clean-progress") continue;
    reached = (*line)["payload"]["path"].get<std::string>().starts_with(cache_path + "\\");
  }
  ASSERT_TRUE(reached) << "the run ended before it was seen removing inside the cache folder";
  std::chrono::steady_clock::duration took;
  {
    BusyCpu busy(cpu);
    const auto closed_at = std::chrono::steady_clock::now();
    tool->close_input();
    EXPECT_EQ(tool->finish(lines), 0);
    took = std::chrono::steady_clock::now() - closed_at;
  }
  // Tens of milliseconds where the quit may raise the run's thread out of the idle class (Linux with
  // the right to raise a priority; Windows, whose scheduler starves no thread for long); some
  // seconds where it may not, as the run still books what went at that class. Going through the
  // rest of the folder took minutes.
  EXPECT_LT(took, std::chrono::seconds(15));

  uint64_t gone = 0;
  size_t left = 0;
  for (const auto& [path, size] : sizes) {
    if (exists_as_entry(path)) {
      ++left;
    } else {
      gone += size;
    }
  }
  std::ifstream in(monitor_config_file(tree));
  Json stored = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(stored["lastAutoCleanBytes"], gone);
  for (const auto& run : stored.value("autoCleanRuns", Json::array())) {
    for (const auto& path : run["paths"]) {
      if (left > 0) {
        EXPECT_NE(path, cache_path) << left << " files of it are still there";
      }
    }
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const Json& l) { return l.value("event", "") == "auto-clean-finished"; }),
            1);
  EXPECT_EQ(tree.sums(), before);
}

#endif

}  // namespace
}  // namespace kelpa
