#include "scanners/projects/tracked_files.h"

#include <git2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/folder_walk.h"

namespace kelpa {
namespace {

// Far above what the largest repositories keep, and still what one scan thread may hold.
constexpr uint64_t kMaxIndexBytes = 256u << 20;
constexpr uint64_t kMaxRulesBytes = 16u << 20;
// A ".git" file, "commondir" and "gitdir" each hold one path.
constexpr uint64_t kMaxPointerBytes = 64u << 10;

// Once per process: only the repository's own settings speak, never the system's or the user's
// configuration files (as git runs with GIT_CONFIG_NOSYSTEM and an empty global file elsewhere).
void start_library() {
  static std::once_flag started;
  std::call_once(started, [] {
    git_libgit2_init();
    for (int level :
         {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL}) {
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    }
  });
}

struct RepositoryFree {
  void operator()(git_repository* repository) const { git_repository_free(repository); }
};
struct IndexFree {
  void operator()(git_index* index) const { git_index_free(index); }
};
struct ConfigFree {
  void operator()(git_config* config) const { git_config_free(config); }
};

// libgit2 opens what it reads without asking what it is: absent, or a regular file within the
// bound, as the platform's own non-blocking open finds it.
bool safe_to_read(const platform::FileSystem& fs, const std::string& path, uint64_t bound) {
  auto exists = fs.path_exists(path);
  if (!exists) return false;
  if (!*exists) return true;
  auto meta = fs.metadata(path, true);
  return meta && !meta->is_directory() && meta->length <= bound && fs.open_read(path).ok();
}

bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

struct Asked {
  std::string folder;    // as the scan names it
  std::string relative;  // below the work tree, "/" between names, as libgit2 takes it
  bool ascii;
};

}  // namespace

class RepositoryReader {
 public:
  RepositoryReader(const platform::Platform& platform, std::string_view repository, ProgressContext& context)
      : fs_(platform.fs), processes_(platform.processes), context_(context), repository_(repository) {}

  // The work tree's host path and the repository opened on it; false when it cannot be, or
  // safely. ".git" is a folder of its own here, or, in a work tree `git worktree add` made, a file
  // naming the folder git keeps that work tree's state in, which names this ".git" back: a link,
  // or a file naming any other folder, would answer for another tree.
  bool open() {
    auto top = processes_.path_argument(repository_);
    if (!top) return false;
    top_ = *top;
    auto git = git_folder();
    if (!git) return false;
    // A linked work tree's state folder reads its settings and rules from the repository's own.
    std::string common = *git;
    auto shared = fs_.path_exists(win_path::join(*git, "commondir"));
    if (!shared) return false;
    if (*shared) {
      auto named = pointed_folder(win_path::join(*git, "commondir"), "", *git);
      if (!named) return false;
      common = std::move(*named);
    }
    for (const char* name : {"HEAD", "config.worktree"}) {
      if (!safe_to_read(fs_, win_path::join(*git, name), kMaxRulesBytes)) return false;
    }
    if (!safe_to_read(fs_, win_path::join(*git, "index"), kMaxIndexBytes)) return false;
    for (const char* name : {"config", "info\\exclude"}) {
      if (!safe_to_read(fs_, win_path::join(common, name), kMaxRulesBytes)) return false;
    }
    // An included settings file may lie anywhere and be anything; such a repository is not read.
    for (const std::string& settings : {win_path::join(common, "config"), win_path::join(*git, "config.worktree")}) {
      auto text = fs_.read_file(settings, kMaxRulesBytes);
      if (text ? lower_text(*text).find("include") != std::string::npos
               : text.error().kind != platform::IoErrorKind::NotFound) {
        return false;
      }
    }
    auto git_host = processes_.path_argument(*git);
    if (!git_host) return false;
    start_library();
    git_repository* opened = nullptr;
    if (git_repository_open_bare(&opened, git_host->c_str()) != 0) return false;
    repository_handle_.reset(opened);
    // The work tree is the folder asked about, whatever core.worktree names.
    if (git_repository_set_workdir(opened, top_.c_str(), 0) != 0) return false;
    return excludes_file_safe();
  }

  // Whether any index entry lies in each folder (or is the folder, a submodule).
  std::optional<std::vector<bool>> tracked(const std::vector<Asked>& asked) {
    git_index* index = nullptr;
    if (git_repository_index(&index, repository_handle_.get()) != 0) return std::nullopt;
    std::unique_ptr<git_index, IndexFree> held(index);
    std::vector<bool> found(asked.size(), false);
    const size_t count = git_index_entrycount(index);
    for (size_t e = 0; e < count; ++e) {
      const git_index_entry* entry = git_index_get_byindex(index, e);
      if (entry == nullptr || entry->path == nullptr) continue;
      std::string_view path = entry->path;
      const bool path_ascii = ascii(path);
      for (size_t i = 0; i < asked.size(); ++i) {
        if (!found[i] && lies_in(path, path_ascii, asked[i])) found[i] = true;
      }
    }
    return found;
  }

  // Ignored, Untracked, or Unknown when the rules cannot be read.
  Tracking untracked_state(const Asked& asked) {
    auto ignored = is_ignored(asked.relative);
    if (!ignored) return Tracking::Unknown;
    if (*ignored) return Tracking::Ignored;
    auto meta = fs_.metadata(asked.folder, false);
    if (meta && (!meta->is_directory() || meta->is_name_surrogate())) return Tracking::Untracked;
    return holds_unignored(asked.folder, asked.relative, 0);
  }

  const std::string& top() const { return top_; }

 private:
  // The one path a file of git's holds, after `prefix`; nullopt when the file is no regular one
  // within the bound or lacks the prefix.
  std::optional<std::string> pointer(const std::string& file, std::string_view prefix) const {
    auto text = fs_.read_file(file, kMaxPointerBytes);
    if (!text) return std::nullopt;
    std::string_view written = trim_space(*text);
    if (!written.starts_with(prefix)) return std::nullopt;
    return std::string(trim_space(written.substr(prefix.size())));
  }

  // Where a path git wrote really lies, seen from `base` when it is relative.
  std::optional<std::string> real_place(std::string_view written, std::string_view base) const {
    auto path = processes_.path_from_child(written);
    if (!path || path->empty()) return std::nullopt;
    auto real = fs_.real_location(win_path::is_absolute(*path) ? *path : win_path::join(base, *path));
    if (!real) return std::nullopt;
    return std::move(*real);
  }

  // The folder a file of git's names, where it really lies: a folder of its own, no link.
  std::optional<std::string> pointed_folder(const std::string& file, std::string_view prefix,
                                            std::string_view base) const {
    auto written = pointer(file, prefix);
    if (!written) return std::nullopt;
    auto real = real_place(*written, base);
    if (!real) return std::nullopt;
    auto meta = fs_.metadata(*real, false);
    if (!meta || !meta->is_directory() || meta->is_name_surrogate()) return std::nullopt;
    return real;
  }

  // The folder git keeps this work tree's state in: ".git" itself, or the one a ".git" file names
  // ("gitdir: ...") when that folder's own "gitdir" file names this ".git" again.
  std::optional<std::string> git_folder() const {
    std::string dot_git = win_path::join(repository_, ".git");
    auto meta = fs_.metadata(dot_git, false);
    if (!meta || meta->is_name_surrogate()) return std::nullopt;
    if (meta->is_directory()) return dot_git;
    auto named = pointed_folder(dot_git, "gitdir:", repository_);
    if (!named) return std::nullopt;
    auto back = pointer(win_path::join(*named, "gitdir"), "");
    auto back_real = back ? real_place(*back, *named) : std::nullopt;
    auto own_real = fs_.real_location(dot_git);
    if (!back_real || !own_real || !win_path::paths_equal(*back_real, *own_real)) return std::nullopt;
    return named;
  }

  static std::string lower_text(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower_ascii);
    return out;
  }

  bool excludes_file_safe() {
    git_config* config = nullptr;
    if (git_repository_config_snapshot(&config, repository_handle_.get()) != 0) return false;
    std::unique_ptr<git_config, ConfigFree> held(config);
    git_buf path = GIT_BUF_INIT;
    int found = git_config_get_path(&path, config, "core.excludesfile");
    if (found == GIT_ENOTFOUND) return true;
    if (found != 0) return false;
    auto named = processes_.path_from_child(std::string(path.ptr, path.size));
    git_buf_dispose(&path);
    return named && safe_to_read(fs_, *named, kMaxRulesBytes);
  }

  bool lies_in(std::string_view entry, bool entry_ascii, const Asked& asked) const {
    const std::string& folder = asked.relative;
    if (entry_ascii && asked.ascii) {
      return entry.size() >= folder.size() && equal_ascii_case(entry.substr(0, folder.size()), folder) &&
             (entry.size() == folder.size() || entry[folder.size()] == '/');
    }
    // Other letters fold by the Windows rules, which may change their length.
    auto path = processes_.path_from_child(top_ + "/" + std::string(entry));
    // An entry that cannot be placed may lie anywhere.
    return !path || win_path::starts_with_components(*path, asked.folder);
  }

  // Every .gitignore libgit2 reads for a path below `relative`'s folder, from the top down.
  bool rules_safe(std::string_view relative) {
    std::string folder = repository_;
    std::string_view rest = relative;
    while (true) {
      if (checked_.insert(folder).second && !safe_to_read(fs_, win_path::join(folder, ".gitignore"), kMaxRulesBytes)) {
        unsafe_ = true;
      }
      if (unsafe_) return false;
      size_t slash = rest.find('/');
      if (slash == std::string_view::npos) return true;
      folder = win_path::join(folder, rest.substr(0, slash));
      rest = rest.substr(slash + 1);
    }
  }

  std::optional<bool> is_ignored(const std::string& relative) {
    if (!rules_safe(relative)) return std::nullopt;
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repository_handle_.get(), relative.c_str()) != 0) return std::nullopt;
    return ignored != 0;
  }

  // git lists a folder it does not track as untracked when anything in it is not ignored: a file,
  // a link, or a repository of its own, which git never looks into.
  Tracking holds_unignored(const std::string& folder, const std::string& relative, uint32_t depth) {
    if (context_.cancelled()) return Tracking::Unknown;
    if (depth > kMaxWalkDepth) return Tracking::Untracked;
    struct Child {
      std::string name;
      bool folder;
    };
    std::vector<Child> children;
    auto listed = fs_.list_dir(folder, [&](const platform::DirEntry& entry) {
      children.push_back({entry.name, entry.is_directory() && !entry.is_name_surrogate()});
    });
    if (listed) return Tracking::Unknown;
    for (const auto& child : children) {
      std::string child_relative = relative + "/" + child.name;
      if (child.folder && child.name == ".git") return Tracking::Untracked;
      auto ignored = is_ignored(child_relative);
      if (!ignored) return Tracking::Unknown;
      if (*ignored) continue;
      if (!child.folder) return Tracking::Untracked;
      auto inside = holds_unignored(win_path::join(folder, child.name), child_relative, depth + 1);
      if (inside != Tracking::Ignored) return inside;
    }
    return Tracking::Ignored;
  }

  const platform::FileSystem& fs_;
  const platform::ProcessRunner& processes_;
  ProgressContext& context_;
  std::string repository_;
  std::string top_;
  std::unique_ptr<git_repository, RepositoryFree> repository_handle_;
  std::set<std::string> checked_;  // folders whose .gitignore was found safe to read
  bool unsafe_ = false;
};

namespace {

// The host path below the work tree, "/" between names, or nothing when the folder lies elsewhere.
std::optional<std::string> relative_below(const platform::ProcessRunner& processes, std::string_view top,
                                          std::string_view folder) {
  auto host = processes.path_argument(folder);
  if (!host) return std::nullopt;
  std::string root(top);
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  if (host->size() <= root.size() + 1 || host->compare(0, root.size(), root) != 0 ||
      (host->at(root.size()) != '/' && host->at(root.size()) != '\\')) {
    return std::nullopt;
  }
  std::string relative = host->substr(root.size() + 1);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  while (relative.ends_with('/')) relative.pop_back();
  if (relative.empty()) return std::nullopt;
  return relative;
}

}  // namespace

RepositoryTracking::RepositoryTracking(const platform::Platform& platform, std::string_view repository,
                                       ProgressContext& context)
    : processes_(platform.processes), reader_(std::make_unique<RepositoryReader>(platform, repository, context)) {
  if (!reader_->open()) reader_.reset();
}

RepositoryTracking::~RepositoryTracking() = default;

std::vector<Tracking> RepositoryTracking::states(const std::vector<std::string>& paths) {
  std::vector<Tracking> states(paths.size(), Tracking::Unknown);
  if (!reader_) return states;
  std::vector<Asked> asked;
  std::vector<size_t> order;
  for (size_t i = 0; i < paths.size(); ++i) {
    auto relative = relative_below(processes_, reader_->top(), paths[i]);
    if (!relative) continue;
    bool plain = ascii(*relative);
    asked.push_back({paths[i], std::move(*relative), plain});
    order.push_back(i);
  }
  auto tracked = reader_->tracked(asked);
  if (!tracked) return states;
  for (size_t k = 0; k < asked.size(); ++k) {
    states[order[k]] = (*tracked)[k] ? Tracking::Tracked : reader_->untracked_state(asked[k]);
  }
  return states;
}

}  // namespace kelpa
