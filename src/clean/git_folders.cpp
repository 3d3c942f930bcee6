#include "clean/git_folders.h"

#include <vector>

#include "base/tool_output.h"
#include "base/win_path.h"
#include "clean/clean_messages.h"

namespace kelpa {
namespace {

// git follows alternates of alternates this deep and no deeper.
constexpr int kAlternateDepth = 5;
// "commondir" holds one path and "alternates" a few.
constexpr size_t kMaxPointerFileBytes = 1u << 20;

// Undoes git's quoting of a path that holds unusual bytes: "a\tb\\c" or octal "\303\251".
// nullopt for a quoted text git would not have written.
std::optional<std::string> unquote(std::string_view text) {
  if (text.size() < 2 || text.back() != '"') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    char c = text[i];
    if (c >= '0' && c <= '3' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7' && text[i + 2] >= '0' &&
        text[i + 2] <= '7') {
      out.push_back(static_cast<char>((c - '0') * 64 + (text[i + 1] - '0') * 8 + (text[i + 2] - '0')));
      i += 2;
      continue;
    }
    static constexpr std::string_view kFrom = "abfnrtv\\\"";
    static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\\\"";
    size_t at = kFrom.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    out.push_back(kTo[at]);
  }
  return out;
}

class Judge {
 public:
  Judge(const platform::Platform& platform, const RealLocationRules& rules) : platform_(platform), rules_(rules) {}

  // The place a path that git wrote names, seen from `base` when it is relative; "" when it lies
  // on no drive.
  std::string place(std::string_view written, std::string_view base) const {
    auto path = platform_.processes.path_from_child(written);
    if (!path) return {};
    return win_path::is_absolute(*path) ? *path : win_path::join(base, *path);
  }

  // The real place of `path` after the rules, or nullopt once a refusal is recorded. A path that
  // is not there is no place git can work in; one that is there but cannot be placed is outside.
  std::optional<std::string> judged(const std::string& path) {
    if (refusal) return std::nullopt;
    if (path.empty()) return refuse(kOutsideSkip);
    auto real = platform_.fs.real_location(path);
    if (!real) {
      auto there = platform_.fs.path_exists(path);
      if (there && !*there) return std::string();
      return refuse(kOutsideSkip);
    }
    if (auto text = rules_.refusal(*real)) return refuse(*text);
    return *real;
  }

  // Every link inside a git folder is a way git goes: where each leads is judged; none is entered.
  void judge_links(const std::string& folder) {
    std::vector<std::string> pending = {folder};
    while (!pending.empty() && !refusal) {
      std::string current = std::move(pending.back());
      pending.pop_back();
      auto error = platform_.fs.list_dir(current, [&](const platform::DirEntry& entry) {
        std::string path = win_path::join(current, entry.name);
        if (entry.is_name_surrogate()) {
          judged(path);
        } else if (entry.is_directory()) {
          pending.push_back(std::move(path));
        }
      });
      // A folder that cannot be read may hold a link git can still follow: like a path that
      // cannot be placed, it counts as outside. One that went away holds nothing.
      if (error && error->kind != platform::IoErrorKind::NotFound) refuse(kOutsideSkip);
    }
  }

  // A git folder: itself, the links inside it, and the object folders its alternates name.
  void judge_git_folder(const std::string& folder) {
    auto real = judged(folder);
    if (!real || real->empty()) return;
    judge_links(*real);
    judge_objects(win_path::join(*real, "objects"), 0);
  }

  void judge_objects(const std::string& objects, int depth) {
    if (refusal) return;
    auto list = read_pointer_file(win_path::join(objects, "info\\alternates"));
    if (!list) return;
    for (std::string_view line : output_lines(*list)) {
      if (line.empty() || line.front() == '#') continue;
      std::optional<std::string> written = line.front() == '"' ? unquote(line) : std::string(line);
      if (!written || depth >= kAlternateDepth) {
        refuse(kOutsideSkip);
        return;
      }
      auto real = judged(place(*written, objects));
      if (!real) return;
      if (real->empty()) continue;
      judge_links(*real);
      judge_objects(*real, depth + 1);
    }
  }

  // A file of paths git follows; nullopt when there is none. One that is there but cannot be read
  // may send git anywhere, so it refuses the repository.
  std::optional<std::string> read_pointer_file(const std::string& path) {
    auto text = platform_.fs.read_file(path, kMaxPointerFileBytes);
    if (text) return std::move(*text);
    if (text.error().kind != platform::IoErrorKind::NotFound) refuse(kOutsideSkip);
    return std::nullopt;
  }

  std::optional<std::string> refusal;

 private:
  std::optional<std::string> refuse(std::string_view text) {
    refusal = std::string(text);
    return std::nullopt;
  }

  const platform::Platform& platform_;
  const RealLocationRules& rules_;
};

}  // namespace

std::optional<std::string> git_folders_refusal(const platform::Platform& platform, const RealLocationRules& rules,
                                               std::string_view repository) {
  Judge judge(platform, rules);
  const std::string git_folder = win_path::join(repository, ".git");
  judge.judge_git_folder(git_folder);
  if (judge.refusal) return judge.refusal;
  if (auto common = judge.read_pointer_file(win_path::join(git_folder, "commondir"))) {
    std::string_view written = trim_space(*common);
    judge.judge_git_folder(judge.place(written, git_folder));
  }
  return judge.refusal;
}

}  // namespace kelpa
