#include "scanners/tools/agent_sessions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/json_fwd.h"
#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scan/size_rules.h"
#include "scan/walkers.h"
#include "scanners/count_text.h"

namespace kelpa {
namespace {

constexpr uint64_t kSecondsPerDay = 86'400;
constexpr uint64_t kMinimumAge = 30 * kSecondsPerDay;
constexpr size_t kLabelLines = 40;
// The label's lines are read from at most this many bytes at the transcript's start, so a transcript
// of gigabytes costs what a small one does; a line that does not end within them reads as damaged.
constexpr size_t kLabelBytes = 4u << 20;
constexpr uint32_t kCodexDepth = 3;
constexpr std::string_view kExplanation =
    "Conversation transcripts from Claude Code and Codex sessions you have not touched in at least a month. "
    "Removing one means you can no longer resume that session, so choose only ones you are done with. They go to "
    "the Recycle Bin. Codex may keep listing a removed session until it next starts. To stop transcripts piling up, "
    "set "
    "cleanupPeriodDays in Claude Code's settings.";

struct SessionRecord {
  std::string label;
  std::string path;
  std::string_view source;
  uint64_t size = 0;
  uint64_t mtime = 0;
};

uint64_t age_of(uint64_t now, uint64_t mtime) { return mtime > now ? 0 : now - mtime; }

bool is_regular_file(const platform::FileMeta& meta) {
  return !meta.is_directory() && !(meta.attributes & platform::kAttrReparsePoint);
}

// A file's first lines, read only as far as they are asked for and never past `max_bytes` from its
// start.
class HeadLines {
 public:
  HeadLines(platform::ReadableFile& file, size_t max_bytes) : file_(file), left_(max_bytes) {}

  // The next line without its "\n" (the last one may have none); nullopt at the end of the file, at
  // a read error, and for a line that does not end within the bound.
  std::optional<std::string_view> next() {
    pending_.erase(0, taken_);
    taken_ = 0;
    size_t scanned = 0;
    for (;;) {
      size_t end = pending_.find('\n', scanned);
      if (end != std::string::npos) {
        taken_ = end + 1;
        return std::string_view(pending_).substr(0, end);
      }
      scanned = pending_.size();
      if (at_end_) {
        if (pending_.empty()) return std::nullopt;
        taken_ = pending_.size();
        return std::string_view(pending_);
      }
      if (left_ == 0) return std::nullopt;
      char buffer[65536];
      auto got = file_.read(buffer, std::min(sizeof buffer, left_));
      if (!got) return std::nullopt;
      if (*got == 0) at_end_ = true;
      pending_.append(buffer, *got);
      left_ -= *got;
    }
  }

 private:
  platform::ReadableFile& file_;
  size_t left_;
  std::string pending_;
  size_t taken_ = 0;
  bool at_end_ = false;
};

std::string name_from_cwd(std::string cwd) {
  for (char& c : cwd) {
    if (c == '\\') c = '/';
  }
  while (!cwd.empty() && cwd.back() == '/') cwd.pop_back();
  size_t slash = cwd.rfind('/');
  return slash == std::string::npos ? cwd : cwd.substr(slash + 1);
}

// Claude Code names a project's folder after its working folder with every character but an ASCII
// letter or digit turned into "-", one per UTF-16 unit: "C:\Users\ana\old-shop" => "C--Users-ana-old-shop".
std::string claude_folder_code(std::string_view name) {
  std::string code;
  for (unsigned char c : name) {
    if (std::isalnum(c) && c < 0x80) {
      code += static_cast<char>(c);
    } else if (c < 0x80 || (c >= 0xC0 && c < 0xF0)) {
      code += '-';
    } else if (c >= 0xF0) {
      code += "--";
    }
  }
  return code;
}

constexpr size_t kDecodeListings = 64;

// The name of the folder under `folder` that `rest` encodes. The code cannot tell a separator from
// a "-" in a name, so the folders on disk decide; once none matches (the project was moved or
// deleted), what is left is taken as the project's own name.
std::string decode_below(const platform::FileSystem& fs, const std::string& folder, std::string_view rest,
                         size_t& listings) {
  if (listings == 0) return std::string(rest);
  --listings;
  std::vector<std::string> children;
  fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.is_directory() && !entry.is_name_surrogate()) children.push_back(entry.name);
  });
  for (const auto& child : children) {
    if (claude_folder_code(child) == rest) return child;
  }
  for (const auto& child : children) {
    std::string code = claude_folder_code(child) + "-";
    if (rest.size() > code.size() && rest.starts_with(code)) {
      return decode_below(fs, win_path::join(folder, child), rest.substr(code.size()), listings);
    }
  }
  return std::string(rest);
}

// The project's folder name from the name of its Claude Code folder, for a transcript that
// recorded no working folder: found below the home folder or a drive root when the code starts
// with theirs, else the code without its leading "-" characters.
std::string claude_project_label(const platform::FileSystem& fs, std::string_view home, const std::string& project) {
  size_t listings = kDecodeListings;
  std::string home_code = claude_folder_code(home) + "-";
  // The working folder may spell the home folder in another case than the environment does.
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  if (project.size() > home_code.size() && lower(project).starts_with(lower(home_code))) {
    return decode_below(fs, std::string(home), std::string_view(project).substr(home_code.size()), listings);
  }
  if (project.size() > 3 && std::isalpha(static_cast<unsigned char>(project[0])) && project.compare(1, 2, "--") == 0) {
    return decode_below(fs, project.substr(0, 1) + ":\\", std::string_view(project).substr(3), listings);
  }
  return project.substr(std::min(project.find_first_not_of('-'), project.size()));
}

// A companion that is a link goes as the link, so what it leads to is not counted.
uint64_t companion_size(const platform::Platform& platform, const std::string& folder) {
  auto own = platform.fs.metadata(folder, false);
  if (!own || !own->is_directory() || own->is_name_surrogate()) return 0;
  return dir_size_on_disk(platform, folder, 0);
}

void add_claude_sessions(const platform::Platform& platform, std::string_view home, uint64_t now,
                         std::vector<SessionRecord>& records) {
  const std::string projects = win_path::join(home, ".claude\\projects");
  std::vector<std::string> project_names;
  platform.fs.list_dir(projects, [&](const platform::DirEntry& entry) { project_names.push_back(entry.name); });
  for (const auto& project : project_names) {
    const std::string folder = win_path::join(projects, project);
    std::vector<std::string> names;
    if (platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) { names.push_back(entry.name); })) continue;
    for (const auto& name : names) {
      if (!is_transcript_name(name)) continue;
      const std::string path = win_path::join(folder, name);
      auto meta = platform.fs.metadata(path, false);
      if (!meta || !is_regular_file(*meta) || age_of(now, meta->mtime) < kMinimumAge) continue;
      uint64_t size = size_on_disk(platform.fs, path, meta->length);
      for (const auto& companion : session_companion_dirs(path)) size += companion_size(platform, companion);
      std::string label = session_project_name(platform.fs, path).value_or("");
      if (label.empty()) label = claude_project_label(platform.fs, home, project);
      records.push_back({std::move(label), path, "Claude Code", size, meta->mtime});
    }
  }
}

void add_codex_sessions(const platform::Platform& platform, std::string_view home, uint64_t now,
                        std::vector<SessionRecord>& records) {
  std::vector<std::pair<std::string, uint32_t>> stack{{win_path::join(home, ".codex\\sessions"), 0}};
  while (!stack.empty()) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    std::vector<platform::DirEntry> entries;
    if (platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); })) continue;
    for (const auto& entry : entries) {
      if (entry.is_name_surrogate()) continue;
      std::string path = win_path::join(folder, entry.name);
      if (entry.is_directory()) {
        if (depth < kCodexDepth) stack.emplace_back(std::move(path), depth + 1);
        continue;
      }
      if (!is_transcript_name(entry.name) || age_of(now, entry.mtime) < kMinimumAge) continue;
      uint64_t size = size_on_disk(platform.fs, path, entry.length);
      std::string label = session_project_name(platform.fs, path).value_or("Codex session");
      records.push_back({std::move(label), std::move(path), "Codex", size, entry.mtime});
    }
  }
}

}  // namespace

bool is_transcript_name(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "jsonl";
}

std::vector<std::string> session_companion_dirs(std::string_view transcript) {
  std::vector<std::string> dirs;
  auto parent = win_path::parent(transcript);
  auto name = win_path::file_name(transcript);
  if (!parent || !name) return dirs;
  size_t dot = name->rfind('.');
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? *name : name->substr(0, dot);
  // "S..jsonl" or "...jsonl" would name another session's folder, the project folder or the one
  // above it: such a transcript has no companions.
  if (stem.empty() || stem == "." || stem == ".." || win_path::has_rewritten_name(stem)) return dirs;
  // The project's "memory" folder holds what Claude Code remembers across sessions, not one
  // session's leftovers.
  constexpr std::string_view memory = "memory";
  auto same_letter = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
  if (std::equal(stem.begin(), stem.end(), memory.begin(), memory.end(), same_letter)) return dirs;
  dirs.push_back(win_path::join(*parent, stem));
  auto projects = win_path::parent(*parent);
  if (auto top = projects ? win_path::parent(*projects) : std::nullopt) {
    dirs.push_back(win_path::join(win_path::join(*top, "file-history"), stem));
  }
  return dirs;
}

std::optional<std::string> session_project_name(const platform::FileSystem& fs, std::string_view transcript) {
  auto opened = fs.open_read(transcript);
  if (!opened) return std::nullopt;
  HeadLines lines(**opened, kLabelBytes);
  for (size_t read = 0; read < kLabelLines; ++read) {
    auto next = lines.next();
    if (!next) return std::nullopt;
    std::string_view line = *next;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!platform::is_valid_utf8(line)) return std::nullopt;
    auto value = parse_json_or_discard(line);
    if (value.is_discarded() || !value.is_object()) continue;
    const Json* cwd = nullptr;
    if (auto member = value.find("cwd"); member != value.end()) {
      cwd = &*member;
    } else if (auto payload = value.find("payload"); payload != value.end() && payload->is_object()) {
      if (auto inner = payload->find("cwd"); inner != payload->end()) cwd = &*inner;
    }
    if (!cwd || !cwd->is_string()) continue;
    std::string name = name_from_cwd(cwd->get<std::string>());
    if (name.empty()) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

std::string session_date(uint64_t seconds) {
  // Days to a proleptic Gregorian date, counting in 400-year eras from 0000-03-01.
  uint64_t z = seconds / kSecondsPerDay + 719'468;
  uint64_t era = z / 146'097;
  uint64_t doe = z - era * 146'097;
  uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  uint64_t mp = (5 * doy + 2) / 153;
  uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04llu-%02llu-%02llu", static_cast<unsigned long long>(year),
                static_cast<unsigned long long>(month), static_cast<unsigned long long>(day));
  return text;
}

ScanCategory scan_agent_sessions(const platform::Platform& platform, std::string_view home, uint64_t now) {
  std::vector<SessionRecord> records;
  add_claude_sessions(platform, home, now, records);
  add_codex_sessions(platform, home, now, records);

  std::array<std::vector<SubItem>, SESSION_AGE_BUCKETS.size()> bands;
  for (const auto& record : records) {
    uint64_t days = age_of(now, record.mtime) / kSecondsPerDay;
    for (size_t i = 0; i < bands.size(); ++i) {
      if (days >= SESSION_AGE_BUCKETS[i].min_days && days < SESSION_AGE_BUCKETS[i].max_days) {
        bands[i].push_back({record.label + ", " + session_date(record.mtime), record.path, record.size, "file",
                            std::string(record.source)});
        break;
      }
    }
  }
  ScanCategory category;
  for (size_t i = 0; i < bands.size(); ++i) {
    auto& rows = bands[i];
    if (rows.empty()) continue;
    sort_sub_items_by_size(rows);
    uint64_t size = 0;
    for (const auto& row : rows) size += row.size;
    std::string name = std::string(SESSION_AGE_BUCKETS[i].label) + " (" + count_text(rows.size(), "session") + ")";
    std::string path = rows.front().path;
    category.items.push_back(
        {std::move(name), std::move(path), size, std::move(rows), std::string(kExplanation), Reclaim::Judgment});
    category.size += size;
  }
  return category;
}

}  // namespace kelpa
