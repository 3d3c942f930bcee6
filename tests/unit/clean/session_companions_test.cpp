// A transcript moved to the real Trash takes its companion folders along; nothing else moves.
#ifndef _WIN32
#include "clean/session_companions.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "clean/clean_files.h"
#include "clean_fixture.h"
#include "scanners/tools/agent_sessions.h"

namespace kelpa {
namespace {

using testing::CleanFixture;

// Lays out a transcript S.jsonl of 3000 bytes with two companion folders named S, one beside it
// and one under file-history, a memory.jsonl with a memory folder beside it the same way, and a
// .codex transcript x.jsonl with an x folder; the three transcript paths are kept for the clean
// calls.
struct SessionFixture : CleanFixture {
  SessionFixture() {
    transcript = file(".claude/projects/-app/S.jsonl", 3000);
    file(".claude/projects/-app/S/tool-results/r.txt");
    file(".claude/file-history/S/v1");
    memory = file(".claude/projects/-app/memory.jsonl");
    file(".claude/projects/-app/memory/notes.md");
    codex = file(".codex/sessions/2024/x.jsonl");
    file(".codex/sessions/2024/x/keep.txt");
  }
  // Hands the paths, the subset to move to the trash and a keep list built by read_keep_list to
  // clean_files; a failed call yields an empty CleanResult, so the expectations after it fail
  // instead of the test crashing.
  CleanResult clean(std::vector<std::string> paths, std::vector<std::string> trash,
                    std::vector<std::string> keep = {}) {
    auto result = clean_files(platform, sink, {std::move(paths), std::move(trash), false, read_keep_list(keep)});
    return result.ok() ? result.value() : CleanResult{};
  }
  // Counts only the top-level entries of the trash's files folder, so a moved folder counts once
  // however much it holds; with no such folder nothing was moved and the count is 0.
  size_t trashed() const {
    if (!std::filesystem::exists(trash_files())) return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(trash_files()), {}));
  }
  std::string transcript, memory, codex;
};

TEST(SessionCompanions, FollowATranscriptToTheTrashButNeverAMemoryFolder) {
  SessionFixture f;
  // The scan offers each session with its companions; the clean books what it moved.
  const uint64_t month_on = static_cast<uint64_t>(std::time(nullptr)) + 31 * 86'400;
  // The scan runs with a time 31 days past now, and its offered total is checked against the
  // clean's trashed_bytes at the end.
  uint64_t offered = scan_agent_sessions(f.platform, "C:\\Users\\ana", month_on).size;
  auto r = f.clean({f.transcript, f.memory, f.codex}, {f.transcript, f.memory, f.codex});
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(f.exists(".claude/projects/-app/S.jsonl"));
  EXPECT_FALSE(f.exists(".claude/projects/-app/S"));
  EXPECT_FALSE(f.exists(".claude/file-history/S"));
  EXPECT_TRUE(f.exists(".claude/projects/-app/memory/notes.md"));
  EXPECT_TRUE(f.exists(".codex/sessions/2024/x/keep.txt"));
  // Five entries: S.jsonl, the S folder beside it, file-history's S folder, memory.jsonl and
  // x.jsonl; the memory and x folders stay where they are.
  EXPECT_EQ(f.trashed(), 5u);
  EXPECT_GT(offered, 20000u);
  EXPECT_EQ(r.trashed_bytes, offered);
}

TEST(SessionCompanions, StayWhenKeptOrHoldingAKeptPathWhenTheTranscriptIsDeletedForGoodOrAlreadyGone) {
  {
    SessionFixture f;
    // Keeping file-history/S, given as Windows path text, holds back only that companion; the S
    // folder beside the transcript still leaves.
    f.clean({f.transcript}, {f.transcript}, {CleanFixture::windows(".claude/file-history/S")});
    EXPECT_FALSE(f.exists(".claude/projects/-app/S"));
    EXPECT_TRUE(f.exists(".claude/file-history/S/v1"));
  }
  {
    // A companion that holds a kept path stays whole.
    SessionFixture f;
    f.clean({f.transcript}, {f.transcript}, {CleanFixture::windows(".claude/projects/-app/S/tool-results/r.txt")});
    EXPECT_TRUE(f.exists(".claude/projects/-app/S/tool-results/r.txt"));
    EXPECT_FALSE(f.exists(".claude/file-history/S"));
  }
  {
    SessionFixture f;
    // With no trash list the transcript is deleted for good, and neither companion goes with it.
    f.clean({f.transcript}, {});
    EXPECT_FALSE(f.exists(".claude/projects/-app/S.jsonl"));
    EXPECT_TRUE(f.exists(".claude/projects/-app/S/tool-results/r.txt"));
    EXPECT_TRUE(f.exists(".claude/file-history/S/v1"));
  }
  {
    SessionFixture f;
    // The transcript is gone before the clean: no error is booked, nothing reaches the trash and
    // its companions stay.
    std::filesystem::remove(f.host("Users/ana/.claude/projects/-app/S.jsonl"));
    auto r = f.clean({f.transcript}, {f.transcript});
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(f.exists(".claude/projects/-app/S/tool-results/r.txt"));
    EXPECT_TRUE(f.exists(".claude/file-history/S/v1"));
    EXPECT_EQ(f.trashed(), 0u);
  }
}

TEST(SessionCompanions, ACompanionThatIsNoFolderOrCannotMoveIsLeftSilently) {
  SessionFixture f;
  std::filesystem::remove_all(f.host("Users/ana/.claude/file-history/S"));
  f.file(".claude/file-history/S", 100);  // a file by that name is not a companion folder
  // file-history/S is now a 100-byte file and the remover refuses the S folder beside the
  // transcript, so neither companion moves, yet r.errors stays empty and the transcript itself
  // still goes.
  f.remover.refuse.insert(CleanFixture::windows(".claude/projects/-app/S"));
  auto r = f.clean({f.transcript}, {f.transcript});
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(f.exists(".claude/projects/-app/S.jsonl"));
  EXPECT_TRUE(f.exists(".claude/projects/-app/S/tool-results/r.txt"));
  EXPECT_TRUE(f.exists(".claude/file-history/S"));
}

}  // namespace
}  // namespace kelpa
#endif
