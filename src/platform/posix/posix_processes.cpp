/*
 * Runs child programs with no shell. spawn builds argv and an environment, then starts the child
 * in a process group of its own. The child's standard input reads /dev/null, and its output and
 * errors go to pipes. Both pipes are polled together until they close, the deadline passes, the
 * stop flag rises or the output passes kMaxProcessOutputBytes. The child is then reaped, or its
 * whole group is killed and waited for. run hands the child the parent's environment as it is,
 * while run_with_environment filters it first. The path helpers and find_program translate or
 * search paths through the optional drive table and PATH.
 */
#include "platform/posix/posix_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/posix/host_removal.h"

// The parent's own environment: run passes it on unchanged, and run_with_environment filters it.
extern char** environ;

namespace kelpa::platform {
namespace {

// Each end is -1 once closed, so close_both may be called any number of times, even on a Pipe that
// was never opened.
struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps the ends out of the child; the write ends still reach it through the dup2
    // actions onto 1 and 2, whose copies lose the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void close_both() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
    read = write = -1;
  }
};

using Deadline = std::chrono::steady_clock::time_point;

// How long a child may outlive a raised stop flag: the waits look at the flag this often.
constexpr int64_t kStopCheckMs = 50;

// A null flag means no stop can be asked for; stopped_by is what sets one.
bool raised(const std::atomic<bool>* stop) { return stop && stop->load(); }

// How long one wait may last: until the deadline, and no longer than the flag may go unseen.
int wait_ms(int64_t left, int64_t longest, const std::atomic<bool>* stop) {
  // For example, with 3000 ms left, longest 60000 and a flag, the wait is 50 ms; with no flag it
  // is 3000 ms; with 20 ms left it is 20 ms either way. The result never exceeds longest, so it
  // fits in an int.
  return static_cast<int>(std::min(left, stop ? std::min(longest, kStopCheckMs) : longest));
}

int64_t ms_left(Deadline deadline) {
  // Zero or negative once the deadline has passed, which callers treat as expired.
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
}

// Reaps the child once it has ended, waiting no later than the deadline: a program can close its
// pipes long before it ends. `pidfd` (none where the kernel has no such call) becomes readable
// when the child ends; without it the wait looks again every 10 ms. False when it still runs.
bool reaped_by(pid_t pid, int pidfd, Deadline deadline, const std::atomic<bool>* stop, int& status) {
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    // A waitpid error other than EINTR also returns true, so spawn goes on to read status without
    // killing the group.
    if (got == pid || (got < 0 && errno != EINTR)) return true;
    int64_t left = ms_left(deadline);
    // Checked after a WNOHANG look, so a child that ended just as time ran out still counts as
    // ended.
    if (left <= 0 || raised(stop)) return false;
    // With pidfd -1, poll is given no descriptors and only sleeps. With a pidfd, it wakes as soon
    // as the child ends.
    struct pollfd ended = {pidfd, POLLIN, 0};
    ::poll(&ended, pidfd >= 0 ? 1 : 0, wait_ms(left, pidfd >= 0 ? 60'000 : 10, stop));
  }
}

// A drive letter, a colon, then either slash, as in "C:\\x" or "c:/x". "C:x" and "C:" do not match
// and are searched on PATH like any name.
bool is_windows_path(std::string_view program) {
  return program.size() >= 3 && std::isalpha(static_cast<unsigned char>(program[0])) && program[1] == ':' &&
         (program[2] == '\\' || program[2] == '/');
}

}  // namespace

// A path the table cannot map is an error rather than Windows text handed to the child.
Expected<std::string, IoError> PosixProcessRunner::path_argument(std::string_view path) const {
  if (!drives_) return std::string(path);
  if (auto host = drives_->to_host(path)) return *host;
  return io_failure("no host folder for " + std::string(path));
}

// Relative text passes through unchanged. The table itself is tried before its resolved() form.
Expected<std::string, IoError> PosixProcessRunner::path_from_child(std::string_view path) const {
  if (!drives_ || !path.starts_with('/')) return std::string(path);
  if (auto windows = drives_->to_windows(path)) return *windows;
  if (auto windows = drives_->resolved().to_windows(path)) return *windows;
  return io_failure("no drive holds " + std::string(path));
}

// The copy shares drives_ with this runner. The flag is held by address, so it must outlive the
// returned runner.
std::unique_ptr<ProcessRunner> PosixProcessRunner::stopped_by(const std::atomic<bool>& stop) {
  auto runner = std::make_unique<PosixProcessRunner>(*this);
  runner->stop_ = &stop;
  return runner;
}

Expected<ProcessOutput, IoError> PosixProcessRunner::run(std::string_view program, const std::vector<std::string>& args,
                                                         uint64_t timeout_ms) {
  return spawn(program, args, timeout_ms, environ);
}

Expected<ProcessOutput, IoError> PosixProcessRunner::run_with_environment(std::string_view program,
                                                                          const std::vector<std::string>& args,
                                                                          uint64_t timeout_ms,
                                                                          const ChildEnvironment& environment) {
  // variables owns the strings that envp points into. It is not changed once envp is built, which
  // keeps those pointers valid through the spawn.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable = *entry;
    // An entry without '=' gives npos, so the whole entry is its name.
    std::string_view name = variable.substr(0, variable.find('='));
    // Prefixes match case-sensitively, so an empty prefix drops every inherited variable.
    bool dropped = std::any_of(environment.dropped_prefixes.begin(), environment.dropped_prefixes.end(),
                               [&](const std::string& prefix) { return name.starts_with(prefix); });
    bool replaced = std::any_of(environment.set.begin(), environment.set.end(),
                                [&](const auto& pair) { return name == pair.first; });
    if (!dropped && !replaced) variables.emplace_back(variable);
  }
  // For example, with PATH=/bin inherited and set holding {PATH, /usr/bin}, the child gets only
  // PATH=/usr/bin, placed after all the kept variables.
  for (const auto& [name, value] : environment.set) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  return spawn(program, args, timeout_ms, envp.data());
}

Expected<ProcessOutput, IoError> PosixProcessRunner::spawn(std::string_view program,
                                                           const std::vector<std::string>& args, uint64_t timeout_ms,
                                                           char* const* envp) {
  // A flag already raised means no child is started at all.
  if (raised(stop_)) return io_failure(process_stopped_text());
  Pipe out, err;
  if (!out.open() || !err.open()) {
    // Saved before closing, since close may overwrite errno.
    int failure = errno;
    out.close_both();
    err.close_both();
    return io_error_from_errno(failure);
  }
  std::string name(program);
  bool search = true;
  // A Windows path is never searched on PATH: its mapped host path is run as given, and an
  // unmapped one fails as not found before anything starts.
  if (is_windows_path(program)) {
    auto host = drives_ ? drives_->to_host(program) : std::nullopt;
    if (!host) {
      out.close_both();
      err.close_both();
      return io_error_from_errno(ENOENT);
    }
    name = *host;
    search = false;
  }
  std::vector<char*> argv;
  argv.push_back(name.data());
  // posix_spawn takes non-const char*, so the arguments are copied into strings this function
  // owns.
  std::vector<std::string> copies(args.begin(), args.end());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  // The child leads a process group of its own, so a time-out ends everything it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group id 0 makes the child's pid its group id, which the later kill(-pid) relies on to reach
  // everything the child started.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  int rc = search ? ::posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv.data(), envp)
                  : ::posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out.write);
  ::close(err.write);
  // The parent's write ends are closed at once, so each read end sees end of file once the child
  // and its descendants close theirs. Left open, the loop below would never see both pipes close.
  out.write = err.write = -1;
  // rc holds the error number itself, since posix_spawn reports failure through its return value.
  if (rc != 0) {
    out.close_both();
    err.close_both();
    return io_error_from_errno(rc);
  }

  // The child is not reaped before this closes, so its number cannot meanwhile name another.
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  ProcessOutput result;
  // One deadline covers reading and reaping together, so timeout_ms bounds the whole run.
  Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  struct pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  // sinks[i] pairs with fds[i]: index 0 fills out, and index 1 fills err.
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  bool timed_out = false;
  bool flooded = false;
  char buffer[8192];
  // A raised flag ends the loop with timed_out still false, which is how the checks below tell a
  // stop from a timeout.
  while (open_pipes > 0 && !flooded && !raised(stop_)) {
    int64_t left = ms_left(deadline);
    if (left <= 0) {
      timed_out = true;
      break;
    }
    int ready = ::poll(fds, 2, wait_ms(left, 60'000, stop_));
    // An interrupted poll goes round again. Any other poll failure stops reading, and the reap
    // that follows still waits up to the deadline.
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && !flooded; ++i) {
      // POLLHUP and POLLERR lead to a read too, whose 0 or error marks the pipe closed. A closed
      // pipe's fd is -1, which poll ignores.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        // A program that prints without end is ended rather than read into memory without end.
        flooded = result.out.size() + result.err.size() + static_cast<size_t>(n) > kMaxProcessOutputBytes;
        // A chunk that would pass the bound is dropped whole. For example, with a bound of 100, 96
        // bytes held and 8 read, none of the 8 is kept.
        if (!flooded) sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Read ends close before the reap, so a child still writing gets SIGPIPE or EPIPE instead of
  // blocking on a full pipe.
  out.close_both();
  err.close_both();
  int status = 0;
  // After a timeout or a flood there is no reap attempt: the group is killed at once.
  bool ended = !timed_out && !flooded && reaped_by(pid, pidfd.get(), deadline, stop_, status);
  if (!ended) {
    ::kill(-pid, SIGKILL);
    // The blocking wait after SIGKILL reaps the child, retrying only on EINTR.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A flood is reported first, even when the flag was also raised.
  if (flooded) return io_failure(process_flood_text());
  if (!ended && raised(stop_)) return io_failure(process_stopped_text());
  if (!ended) return io_failure("did not end within " + std::to_string(timeout_ms) + " ms");
  // A child ended by a signal gets exit code -1, and its output is still returned.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Expected<std::optional<std::string>, IoError> PosixProcessRunner::find_program(std::string_view name, uint64_t) {
  // An empty name, or one holding '/', is not found without touching the file system.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::optional<std::string>();
  const char* path = std::getenv("PATH");
  // No PATH at all reads as one empty entry, which is the working folder.
  std::string_view folders = path ? path : "";
  while (true) {
    size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    // An empty entry is the working folder, as the shell and posix_spawnp read it.
    std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
    struct stat info {};
    // stat follows links, so a link to an executable regular file counts. access checks execute
    // permission for the real user.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return std::optional<std::string>(candidate);
    }
    if (colon == std::string_view::npos) break;
    // For example, PATH "/bin::/usr/bin" tries /bin/name, then ./name, then /usr/bin/name, and
    // returns the first hit.
    folders.remove_prefix(colon + 1);
  }
  return std::optional<std::string>();
}

}  // namespace kelpa::platform
