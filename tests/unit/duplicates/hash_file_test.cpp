// Digests of real files through one bounded buffer: the tail check covers the last 4,096 bytes, the
// partial digest the first 1,048,576 bytes only, and a file that is not what it was when listed
// gives no digest.
#include "duplicates/hash_file.h"

#include <gtest/gtest.h>

#include "duplicates_fixture.h"
#include "scan/helper_budget.h"

namespace kelpa {
namespace {

using testing::DuplicatesHome;
using testing::Marks;

std::string sha256_of(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return Sha256Hex::from_bytes(*sha.finish()).text();
}

struct Hasher {
  DuplicatesHome& home;
  std::vector<char> buffer = std::vector<char>(kPartialHashBytes);
  std::optional<std::string> operator()(const std::string& path, uint64_t length, HashExtent extent) {
    auto digest = hash_file(home.fs, path, length, extent, home.cancel, buffer);
    if (!digest) return std::nullopt;
    return Sha256Hex::from_bytes(*digest).text();
  }
};

TEST(HashFile, DigestsTheFirstMebibyteOrTheWholeFile) {
  DuplicatesHome home;
  std::string content(kPartialHashBytes + 5000, 'q');
  content[kPartialHashBytes + 10] = 'r';
  home.text("Users/ana/a.bin", content);
  home.text("Users/ana/small.bin", "abc");
  home.text("Users/ana/page.bin", content.substr(0, kTailHashBytes));
  const std::string path = home.win("Users/ana/a.bin");
  const std::string small = home.win("Users/ana/small.bin");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  Hasher hash{home};
  EXPECT_EQ(hash(path, content.size(), HashExtent::Whole), sha256_of(content));
  EXPECT_EQ(hash(path, content.size(), HashExtent::Partial), sha256_of(content.substr(0, kPartialHashBytes)));
  // A file no longer than the extent: every extent is the whole file's SHA-256, a page's too.
  for (auto extent : {HashExtent::Tail, HashExtent::Partial, HashExtent::Whole}) EXPECT_EQ(hash(small, 3, extent), abc);
  EXPECT_EQ(hash(home.win("Users/ana/page.bin"), kTailHashBytes, HashExtent::Tail),
            sha256_of(content.substr(0, kTailHashBytes)));
}

// The last page of a longer file is only compared, so its check must follow the page's bytes and
// nothing before them.
TEST(HashFile, TellsLastPagesApartByEveryByteAndOnlyByThem) {
  DuplicatesHome home;
  const size_t length = 3 * kTailHashBytes + 100;
  std::string base(length, '\0');
  for (size_t i = 0; i < length; ++i) base[i] = static_cast<char>(i * 31 + i / 7);
  Hasher hash{home};
  auto check = [&](const std::string& name, const std::string& content) {
    home.text("Users/ana/" + name, content);
    return hash(home.win("Users/ana/" + name), content.size(), HashExtent::Tail);
  };
  auto original = check("base.bin", base);
  ASSERT_TRUE(original);
  std::string earlier = base;
  earlier[length - kTailHashBytes - 1] ^= 1;
  EXPECT_EQ(check("earlier.bin", earlier), original) << "a byte before the last page";
  for (size_t at : {length - kTailHashBytes, length - kTailHashBytes + 8, length - 2000, length - 1}) {
    for (int bit : {0, 7}) {
      std::string changed = base;
      changed[at] ^= static_cast<char>(1 << bit);
      EXPECT_NE(check("changed.bin", changed), original) << "byte " << at << " bit " << bit;
    }
  }
  std::string swapped = base;
  std::swap(swapped[length - 16], swapped[length - 8]);
  EXPECT_NE(check("swapped.bin", swapped), original) << "two words of the page swapped";
}

TEST(HashFile, GivesNoDigestForAFileThatChangedVanishedOrWasCancelled) {
  DuplicatesHome home;
  home.text("Users/ana/a.bin", std::string(3 * kPartialHashBytes, 'q'));
  const std::string path = home.win("Users/ana/a.bin");
  const uint64_t length = 3 * kPartialHashBytes;
  Hasher hash{home};
  struct Case {
    const char* what;
    std::string path;
    uint64_t length;
    HashExtent extent;
  };
  const std::vector<Case> cases = {
      {"grew since it was listed", path, length - 1, HashExtent::Whole},
      {"shrank since it was listed", path, length + 1, HashExtent::Whole},
      {"shrank below the partial bytes", path, kPartialHashBytes - 1 + 2 * kPartialHashBytes, HashExtent::Whole},
      {"vanished", home.win("Users/ana/gone.bin"), length, HashExtent::Partial},
      {"shrank below its last page", path, length + 1, HashExtent::Tail},
  };
  for (const auto& c : cases) EXPECT_EQ(hash(c.path, c.length, c.extent), std::nullopt) << c.what;
  home.text("Users/ana/short.bin", std::string(100, 'q'));
  EXPECT_EQ(hash(home.win("Users/ana/short.bin"), kPartialHashBytes + 1, HashExtent::Partial), std::nullopt);
  // A digest that stands for the whole file is refused when the file grew past its length.
  for (auto extent : {HashExtent::Tail, HashExtent::Partial}) {
    EXPECT_EQ(hash(home.win("Users/ana/short.bin"), 99, extent), std::nullopt);
  }
  home.cancel = true;
  EXPECT_EQ(hash(path, length, HashExtent::Partial), std::nullopt);
}

TEST(HashFile, HashesEveryJobOnceWhateverTheNumberOfWorkers) {
  DuplicatesHome home;
  std::vector<DuplicateCandidate> candidates;
  for (int i = 0; i < 9; ++i) {
    std::string content(100'000 + i, static_cast<char>('a' + i));
    home.text("Users/ana/f" + std::to_string(i), content);
    candidates.push_back(
        {home.win("Users/ana/f" + std::to_string(i)), "", std::nullopt, "Downloads", content.size(), content.size()});
  }
  std::vector<std::string> one_thread;
  for (unsigned threads : {1u, 4u}) {
    std::vector<HashJob> jobs;
    for (const auto& c : candidates) jobs.push_back({&c, std::nullopt});
    std::atomic<int> calls{0};
    // A scan's budget with none free: hashing overdraws it rather than wait, and gives it all back.
    HelperBudget budget(0);
    ASSERT_TRUE(hash_all(
        home.fs, jobs, HashExtent::Whole, home.cancel, [&](std::string_view) { ++calls; }, threads, &budget));
    EXPECT_FALSE(budget.overdrawn());
    EXPECT_FALSE(budget.any_free());
    EXPECT_EQ(calls.load(), 9);
    std::vector<std::string> digests;
    for (const auto& job : jobs) digests.push_back(job.digest ? Sha256Hex::from_bytes(*job.digest).text() : "none");
    if (threads == 1) one_thread = digests;
    EXPECT_EQ(digests, one_thread);
    EXPECT_EQ(digests[3], sha256_of(std::string(100'003, 'd')));
  }
}

// A file compared with an earlier one of its list instead of hashed ends with the digest that hashing
// it alone gives, whether the two match, differ past the first mebibyte or in it, or either of them
// is not what it was when listed.
TEST(HashFile, AComparedFileGetsTheDigestItsOwnHashingGives) {
  DuplicatesHome home;
  const uint64_t length = 2 * kPartialHashBytes + 10;
  const Marks content = {{0, "A"}, {length - 1, "z"}};
  struct File {
    std::string path;
    std::optional<size_t> same_as;
  };
  const std::vector<File> files = {
      {home.copy("Downloads/first.bin", length, content), std::nullopt},
      {home.copy("Downloads/same.bin", length, content), 0},
      {home.copy("Downloads/late.bin", length, {{0, "A"}, {kPartialHashBytes + 5, "!"}, {length - 1, "z"}}), 0},
      {home.copy("Downloads/early.bin", length, {{0, "B"}, {length - 1, "z"}}), 0},
      {home.copy("Downloads/grew.bin", length + 1, content), 0},
      {home.win("Users/ana/Downloads/gone.bin"), std::nullopt},
      {home.copy("Downloads/after-gone.bin", length, content), 5},
  };
  std::vector<DuplicateCandidate> candidates;
  for (const auto& f : files) candidates.push_back({f.path, "", std::nullopt, "Downloads", length, length});
  Hasher alone{home};
  for (auto extent : {HashExtent::Tail, HashExtent::Partial, HashExtent::Whole}) {
    for (unsigned threads : {1u, 4u}) {
      std::vector<HashJob> jobs;
      for (size_t i = 0; i < files.size(); ++i) jobs.push_back({&candidates[i], std::nullopt, files[i].same_as});
      ASSERT_TRUE(hash_all(
          home.fs, jobs, extent, home.cancel, [](std::string_view) {}, threads));
      for (size_t i = 0; i < files.size(); ++i) {
        auto digest = jobs[i].digest ? std::optional(Sha256Hex::from_bytes(*jobs[i].digest).text()) : std::nullopt;
        EXPECT_EQ(digest, alone(files[i].path, length, extent)) << files[i].path << ", threads " << threads;
      }
      EXPECT_EQ(jobs[1].digest, jobs[0].digest);
      EXPECT_EQ(jobs[6].digest, jobs[0].digest);
      EXPECT_EQ(jobs[4].digest, std::nullopt);
      EXPECT_EQ(jobs[2].digest == jobs[0].digest, extent != HashExtent::Whole);
    }
  }
}

}  // namespace
}  // namespace kelpa
