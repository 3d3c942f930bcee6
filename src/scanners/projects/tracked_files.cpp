#include "scanners/projects/tracked_files.h"

#include "base/win_path.h"

namespace kelpa {
namespace {

// The pathspecs of one git run, in bytes: well below the 32,767 characters a Windows command line
// holds, whatever the repository's own path adds.
constexpr size_t kPathspecBytes = 16 * 1024;

struct Listed {
  bool tracked;           // in the index; otherwise neither tracked nor ignored
  std::string_view path;  // relative to the repository, "/" between names
};

// One entry of "ls-files -t -z": a tag, a space and the path; "?" tags what git does not track.
bool read_entry(std::string_view entry, Listed& listed) {
  if (entry.size() < 3 || entry[1] != ' ') return false;
  std::string_view path = entry.substr(2);
  while (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) return false;
  listed = {entry[0] != '?', path};
  return true;
}

void mark(Tracking& state, bool tracked) {
  if (tracked) {
    state = Tracking::Tracked;
  } else if (state == Tracking::Ignored) {
    state = Tracking::Untracked;
  }
}

// Records one listed entry against the folders [first, last) it concerns: a file below a folder,
// or a whole folder git does not track that lies below one or holds one. False when it concerns
// none of them as far as its path can tell.
bool take_entry(platform::ProcessRunner& processes, std::string_view top, const Listed& listed,
                const std::vector<std::string>& folders, size_t first, size_t last, std::vector<Tracking>& states) {
  std::string host(top);
  if (!host.ends_with('/') && !host.ends_with('\\')) host += '/';
  host += listed.path;
  auto path = processes.path_from_child(host);
  if (!path) return false;
  bool placed = false;
  for (size_t i = first; i < last; ++i) {
    if (states[i] == Tracking::Unknown) continue;
    if (win_path::starts_with_components(*path, folders[i]) ||
        (!listed.tracked && win_path::starts_with_components(folders[i], *path))) {
      mark(states[i], listed.tracked);
      placed = true;
    }
  }
  return placed;
}

}  // namespace

std::vector<Tracking> folders_tracking(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                       std::string_view repository, const std::vector<std::string>& folders) {
  std::vector<Tracking> states(folders.size(), Tracking::Unknown);
  auto top = processes.path_argument(repository);
  if (!top) return states;
  for (size_t next = 0; next < folders.size();) {
    // A folder git does not know is named once, not file by file, so the answer stays short.
    std::vector<std::string> args = {
        "ls-files", "-z", "-t", "--cached", "--others", "--exclude-standard", "--directory", "--no-empty-directory",
        "--"};
    const size_t first = next;
    size_t bytes = 0;
    for (; next < folders.size() && bytes < kPathspecBytes; ++next) {
      auto path = processes.path_argument(folders[next]);
      if (!path) continue;
      args.push_back(":(literal,icase)" + *path);
      bytes += args.back().size();
      states[next] = Tracking::Ignored;
    }
    if (bytes == 0) continue;
    auto listed = run_git(processes, hooks, repository, args);
    if (listed.status != GitRun::Status::Done) {
      std::fill(states.begin() + static_cast<ptrdiff_t>(first), states.begin() + static_cast<ptrdiff_t>(next),
                Tracking::Unknown);
      continue;
    }
    std::string_view rest = listed.output;
    while (!rest.empty()) {
      size_t end = rest.find('\0');
      std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (entry.empty()) continue;
      Listed found{true, {}};
      if (read_entry(entry, found) && take_entry(processes, *top, found, folders, first, next, states)) continue;
      // An entry that cannot be placed may belong to any folder asked about, so it counts against
      // each; an unreadable one counts as a tracked file.
      for (size_t i = first; i < next; ++i) {
        if (states[i] != Tracking::Unknown) mark(states[i], found.tracked);
      }
    }
  }
  return states;
}

}  // namespace kelpa
