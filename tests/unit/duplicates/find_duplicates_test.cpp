// The duplicate finder over real files: which files it considers, how it narrows them down (and
// what it reads to do so), the model-store blobs it trusts by name, and the groups it answers.
#include "duplicates/find_duplicates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/win_path.h"
#include "duplicates/candidate_sources.h"
#include "duplicates/duplicate_scan.h"
#include "duplicates/hash_file.h"
#include "duplicates_fixture.h"

namespace kelpa {
namespace {

using testing::copy_paths;
using testing::DuplicatesHome;
using Paths = std::vector<std::vector<std::string>>;

// kTen is the user-folder minimum; the JSON sizes further down show it as 10485760 bytes.
constexpr uint64_t kTen = kUserFolderMinimum;
// 1 << 20 is 1,048,576 bytes.
constexpr uint64_t kMiB = 1 << 20;

// Exactly kTen counts and one byte less does not; six.bin sits six folders below Downloads and is
// found, while seven.bin sits seven deep and is not, so its Desktop twin stays alone.
TEST(DuplicateFinder, ConsidersUserFilesFromTenMebibytesAndDownToSixFoldersDeep) {
  DuplicatesHome home;
  auto ten_1 = home.copy("Downloads/ten-1.bin", kTen, {{0, "A"}});
  auto ten_2 = home.copy("Downloads/ten-2.bin", kTen, {{0, "A"}});
  home.copy("Downloads/below-1.bin", kTen - 1, {{0, "B"}});
  home.copy("Downloads/below-2.bin", kTen - 1, {{0, "B"}});
  auto deep = home.copy("Downloads/a/b/c/d/e/f/six.bin", kTen + 1, {{0, "C"}});
  auto twin = home.copy("Desktop/six.bin", kTen + 1, {{0, "C"}});
  home.copy("Downloads/a/b/c/d/e/f/g/seven.bin", kTen + 2, {{0, "D"}});
  home.copy("Desktop/seven.bin", kTen + 2, {{0, "D"}});
  // Two groups: the C files of kTen + 1 and the A files of kTen; the B and D files form none.
  EXPECT_EQ(copy_paths(home.find()), (Paths{{twin, deep}, {ten_1, ten_2}}));
}

// Each copy hides in a dependency folder, an application package matched regardless of letter
// case, a photo library package, a dot folder or a dot file, so the Desktop original has no
// partner.
TEST(DuplicateFinder, NeverLooksInsideDependencyPackageOrHiddenFolders) {
  DuplicatesHome home;
  home.copy("Desktop/original.bin", kTen, {{0, "E"}});
  for (const char* hidden :
       {"Downloads/node_modules/copy.bin", "Downloads/Project.APP/copy.bin",
        "Documents/Photos Library.photoslibrary/copy.bin", "Documents/.backup/copy.bin", "Documents/.copy.bin"}) {
    home.copy(hidden, kTen, {{0, "E"}});
  }
  EXPECT_TRUE(home.find().empty());
  EXPECT_TRUE(home.watcher.opened.empty()) << "a file alone in its length is never read";
}

// Three length sets: last-byte.bin differs in its final byte and parts in the last-page stage; the
// early pair differs at byte 100 and parts in the first-mebibyte stage; the later pair differs at
// 5 MiB, past that stage, and parts only on the full read.
TEST(DuplicateFinder, ReadsTheLastPageThenTheFirstMebibyteOfSameLengthFilesAndAllOfThoseThatStillMatch) {
  DuplicatesHome home;
  const uint64_t length = 12 * kMiB;
  auto same_1 = home.copy("Downloads/same-1.bin", length, {{0, "X"}, {length - 1, "z"}});
  auto same_2 = home.copy("Downloads/same-2.bin", length, {{0, "X"}, {length - 1, "z"}});
  auto last_byte = home.copy("Downloads/last-byte.bin", length, {{0, "X"}, {length - 1, "y"}});
  auto later_1 = home.copy("Documents/later-1.bin", length + 1, {{0, "Y"}, {5 * kMiB, "1"}});
  auto later_2 = home.copy("Documents/later-2.bin", length + 1, {{0, "Y"}, {5 * kMiB, "2"}});
  auto early_1 = home.copy("Documents/early-1.bin", length + 2, {{100, "1"}});
  auto early_2 = home.copy("Documents/early-2.bin", length + 2, {{100, "2"}});
  auto groups = home.find();
  EXPECT_EQ(copy_paths(groups), (Paths{{same_1, same_2}}));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].copies[0].digest, groups[0].copies[1].digest);
  // Past the last page, each set's first file is hashed and the others are compared with it, which
  // opens it once more for each; a file that differs from it is then hashed itself.
  std::map<std::string, int> expected_reads = {{same_1, 5},  {same_2, 3},  {last_byte, 1}, {later_1, 5},
                                               {later_2, 4}, {early_1, 3}, {early_2, 3}};
  // Traced for same_1: one last-page read, then its hash and one reopen for the comparison in the
  // first-mebibyte stage, then the same in the full stage, 1 + 2 + 2 = 5; later_2 gets 1 + 1 + 1
  // plus its own hash after differing, 4.
  EXPECT_EQ(home.watcher.opened, expected_reads);
}

// Small files reach the narrowing only with a smaller smallest length than a scan uses; a stage that
// read them whole settles them.
TEST(DuplicateFinder, ReadsAFileNoLongerThanAStageOnlyInThatStage) {
  // Page-long files are read whole by the last-page stage, so one open each settles them, and
  // page_other, which differs in its last byte, drops out there.
  DuplicatesHome home;
  const uint64_t page = kTailHashBytes;
  auto page_1 = home.copy("Downloads/page-1.bin", page, {{0, "P"}});
  auto page_2 = home.copy("Downloads/page-2.bin", page, {{0, "P"}});
  auto page_other = home.copy("Downloads/page-other.bin", page, {{page - 1, "Q"}});
  auto mib_1 = home.copy("Downloads/mib-1.bin", kPartialHashBytes, {{0, "M"}});
  auto mib_2 = home.copy("Downloads/mib-2.bin", kPartialHashBytes, {{0, "M"}});
  auto mib_other = home.copy("Downloads/mib-other.bin", kPartialHashBytes, {{0, "N"}});
  std::vector<DuplicateCandidate> candidates;
  walk_model_files(home.watcher, home.home + "\\Downloads", 1, kUserFolderDepth, "Downloads", home.cancel, candidates);
  // The candidates come straight from walk_model_files, with two threads and an on_file that
  // ignores its path.
  auto groups = narrow_to_duplicates(
      home.watcher, std::move(candidates), home.cancel, [](std::string_view) {}, 2);
  // The mebibyte group is expected before the page group.
  EXPECT_EQ(copy_paths(groups), (Paths{{mib_1, mib_2}, {page_1, page_2}}));
  for (const auto& group : groups) EXPECT_EQ(group.copies[0].digest, group.copies[1].digest);
  // The mebibyte files' first is opened again by each comparison with it; mib-other, which differs,
  // is then hashed itself.
  std::map<std::string, int> expected_reads = {{page_1, 1}, {page_2, 1}, {page_other, 1},
                                               {mib_1, 4},  {mib_2, 2},  {mib_other, 3}};
  // mib_1: one last-page read, its hash, and one reopen per comparison with mib_2 and mib_other,
  // 4; mib_other: one read, its comparison, then its own hash, 3; none reaches a full stage since
  // none is longer than a mebibyte.
  EXPECT_EQ(home.watcher.opened, expected_reads);
}

// Sets of one length that part in any stage come in the order of their first paths, whatever
// order the folder lists them in.
TEST(DuplicateFinder, GivesSetsOfOneLengthInPathOrderWhicheverStagePartsThem) {
  DuplicatesHome home;
  Paths expected;
  // Three lengths so the X/Y split happens in different stages; at each length b and d share X
  // while a and c share Y.
  for (uint64_t length : {2 * kMiB, 100 * uint64_t{1024}, uint64_t{100}}) {
    const std::string folder = "Downloads/" + std::to_string(length) + "/";
    auto d = home.copy(folder + "d.bin", length, {{0, "X"}});
    auto b = home.copy(folder + "b.bin", length, {{0, "X"}});
    auto c = home.copy(folder + "c.bin", length, {{0, "Y"}});
    auto a = home.copy(folder + "a.bin", length, {{0, "Y"}});
    // The expected sets come in the order of their first paths: {a, c} before {b, d}.
    expected.push_back({a, c});
    expected.push_back({b, d});
  }
  std::vector<DuplicateCandidate> candidates;
  walk_model_files(home.watcher, home.home + "\\Downloads", 1, kUserFolderDepth, "Downloads", home.cancel, candidates);
  // Listed last path first: d.bin, of the set whose first path comes second, leads each length.
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) { return x.path > y.path; });
  auto groups = narrow_to_duplicates(
      home.watcher, std::move(candidates), home.cancel, [](std::string_view) {}, 2);
  EXPECT_EQ(copy_paths(groups), expected);
}

// Both blobs carry the same 64 hex digits, lower case after "sha256-" in the .ollama name and
// upper case in the hub name, so digests in names are matched regardless of case.
TEST(DuplicateFinder, GroupsModelBlobsByTheDigestInTheirNamesWithoutReadingThem) {
  DuplicatesHome home;
  const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string upper = digits;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Different bytes on purpose: the names alone decide.
  home.copy(".ollama/models/blobs/sha256-" + digits, kModelStoreMinimum, {{0, "ollama"}});
  home.copy(".cache/huggingface/hub/models--acme--tiny-llm/blobs/" + upper, kModelStoreMinimum, {{0, "hf"}});
  // The store roots keep the "/" of their relative texts.
  auto ollama = home.home + "\\.ollama\\models\\blobs\\sha256-" + digits;
  auto hugging = home.home + "\\.cache\\huggingface\\hub\\models--acme--tiny-llm\\blobs\\" + upper;
  auto groups = home.find();
  // The hub copy is expected first; its display is the repo name from the models--acme--tiny-llm
  // folder, while the other shows its blob file name.
  ASSERT_EQ(copy_paths(groups), (Paths{{hugging, ollama}}));
  // No open and no on_file call: the names alone form the group.
  EXPECT_TRUE(home.watcher.opened.empty());
  EXPECT_TRUE(home.hashed.empty());
  const DuplicateGroup& group = groups[0];
  EXPECT_EQ(group.name, "tiny-llm");
  EXPECT_EQ(group.copies[0].label, "Hugging Face");
  EXPECT_EQ(group.copies[0].display, "acme/tiny-llm");
  EXPECT_EQ(group.copies[1].display, "sha256-" + digits);
  // Reclaimable is one copy's kModelStoreMinimum: two copies, one kept.
  EXPECT_EQ(group.reclaimable, kModelStoreMinimum);
  EXPECT_EQ(duplicate_item(group).explanation, std::string(DUPLICATES_EXPLANATION) + std::string(MODEL_COPY_SENTENCE));
}

// Three blobs of kModelStoreMinimum, made by resize_file without writing data, and a 10-byte one;
// two manifests reference the used digest, and one broken manifest mentions the unused one in text
// that is not JSON.
TEST(DuplicateFinder, ShowsOllamaBlobsByTheModelsThatUseThem) {
  DuplicatesHome home;
  const std::string used(64, 'a');
  const std::string unused(64, 'b');
  const std::string store = ".ollama/models/";
  for (const std::string& name : {"sha256-" + used, "sha256-" + unused, "sha256-" + used + "-partial"}) {
    home.file("Users/ana/" + store + "blobs/" + name, 0);
    std::filesystem::resize_file(home.host("Users/ana/" + store + "blobs/" + name), kModelStoreMinimum);
  }
  home.file("Users/ana/" + store + "blobs/sha256-" + std::string(64, 'c'), 10);
  const std::string manifest = R"({"config":{"digest":"sha256:)" + used + R"("},"layers":[]})";
  home.text("Users/ana/" + store + "manifests/registry.ollama.ai/library/llama3.2/latest", manifest);
  home.text("Users/ana/" + store + "manifests/registry.ollama.ai/acme/tiny/q4", manifest);
  home.text("Users/ana/" + store + "manifests/registry.ollama.ai/acme/broken/q4", "{not json sha256:" + unused);
  std::vector<DuplicateCandidate> candidates;
  gather_ollama_blobs(home.fs, home.home + "\\.ollama\\models", candidates);
  std::map<std::string, std::string> displays;
  for (const auto& c : candidates) {
    displays[c.path] = c.display;
    EXPECT_EQ(c.label, "Ollama");
  }
  // Only two candidates: the -partial blob and the 10-byte blob are not gathered. The used blob
  // lists its models sorted, each as name:tag with the "library" namespace dropped; the broken
  // manifest gives the unused blob no model, so it keeps its file name.
  EXPECT_EQ(displays, (std::map<std::string, std::string>{
                          {home.home + "\\.ollama\\models\\blobs\\sha256-" + used, "acme/tiny:q4, llama3.2:latest"},
                          {home.home + "\\.ollama\\models\\blobs\\sha256-" + unused, "sha256-" + unused}}));
}

TEST(DuplicateFinder, NamesGroupsAndCountsWhatRemovingAllButOneCopyFrees) {
  auto copy = [](std::string label, std::string display, uint64_t allocated) {
    return DuplicateCandidate{"C:\\x\\" + display, display, std::nullopt, std::move(label), 500, allocated};
  };
  struct Case {
    const char* what;
    std::vector<DuplicateCandidate> copies;
    std::optional<std::string> name;
    uint64_t reclaimable = 0;
  };
  // 120 + 200 + 200 = 520 on disk, less one 200 copy, leaves 320 to reclaim, and the group takes
  // the file name of the Desktop copy, first by label. A copy with 0 bytes on disk leaves one real
  // copy and no group.
  const std::vector<Case> cases = {
      {"sizes on disk 120, 200 and 200",
       {copy("Downloads", "b.bin", 200), copy("Desktop", "old/report.pdf", 120), copy("Documents", "c.bin", 200)},
       "report.pdf",
       320},
      {"every copy but one a placeholder", {copy("Desktop", "a", 0), copy("Downloads", "a", 300)}, std::nullopt},
      {"only Ollama copies", {copy("Ollama", "z:latest", 9), copy("Ollama", "a:latest", 9)}, "a:latest", 9},
      {"an Ollama copy sorts last and never names the group",
       {copy("Ollama", "m:latest", 5), copy("LM Studio", "vendor/model.gguf", 5)},
       "model.gguf",
       5},
  };
  for (const auto& c : cases) {
    auto group = summarize_duplicate_group(c.copies);
    ASSERT_EQ(group.has_value(), c.name.has_value()) << c.what;
    if (!group) continue;
    EXPECT_EQ(group->name, *c.name) << c.what;
    EXPECT_EQ(group->reclaimable, c.reclaimable) << c.what;
    for (size_t i = 1; i < group->copies.size(); ++i) {
      const auto& a = group->copies[i - 1];
      const auto& b = group->copies[i];
      // Copies must come sorted by label, then by display.
      EXPECT_TRUE(a.label < b.label || (a.label == b.label && a.display <= b.display)) << c.what;
    }
  }
}

TEST(DuplicateFinder, AnswersItemsWithTheirCopiesAndExplanation) {
  DuplicatesHome home;
  auto desktop = home.copy("Desktop/old/report.pdf", kTen, {{0, "R"}});
  auto downloads = home.copy("Downloads/report.pdf", kTen, {{0, "R"}});
  // scan_duplicates runs the whole scan and turns the one group into one item.
  auto category = scan_duplicates(home.fs, home.home, home.user_folders(), home.progress);
  ASSERT_EQ(category.items.size(), 1u);
  const ScanItem& item = category.items[0];
  // The item is named by the group's name, a dash and the copy count.
  EXPECT_EQ(item.category_name, "report.pdf \u2014 2 copies");
  // The item points at the first copy, Desktop before Downloads, and its size is the reclaimable
  // kTen.
  EXPECT_EQ(item.path, desktop);
  EXPECT_EQ(item.size, kTen);
  EXPECT_EQ(category.size, kTen);
  EXPECT_EQ(item.explanation, std::string(DUPLICATES_EXPLANATION));
  EXPECT_EQ(item.reclaim, Reclaim::Judgment);
  // Each row's name is the path below its user folder, and that folder's label appears as its
  // confidence.
  Json rows = item.sub_items;
  EXPECT_EQ(rows, Json::parse(R"([{"name":"old\\report.pdf","path":)" + Json(desktop).dump() + R"(,"size":10485760,
      "type":"file","confidence":"Desktop"},{"name":"report.pdf","path":)" +
                              Json(downloads).dump() + R"(,
      "size":10485760,"type":"file","confidence":"Downloads"}])"));
  // No file was left out, so the progress hears of no unshown one.
  EXPECT_FALSE(home.progress.met_unshown());
}

// A copy whose name is not UTF-8 would read as its twin spelled with U+FFFD: it is none of the
// group's copies, and the scan's pass hears that one was left out.
TEST(DuplicateFinder, ACopyWhoseNameDoesNotConvertIsLeftOutAndSaid) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the hostile-path table";
#endif
  DuplicatesHome home;
  auto desktop = home.copy("Desktop/report.pdf", kTen, {{0, "W"}});
  auto downloads = home.copy("Downloads/report.pdf", kTen, {{0, "W"}});
  // The \xff byte makes this name invalid UTF-8, though its bytes match the other two copies.
  home.copy("Documents/report\xff.pdf", kTen, {{0, "W"}});
  auto category = scan_duplicates(home.fs, home.home, home.user_folders(), home.progress);
  ASSERT_EQ(category.items.size(), 1u);
  std::vector<std::string> copies;
  for (const auto& row : category.items[0].sub_items) copies.push_back(row.path);
  EXPECT_EQ(copies, (std::vector<std::string>{desktop, downloads}));
  EXPECT_EQ(category.size, kTen);
  // category.size stays kTen, one freed copy, because only the two shown copies count.
  EXPECT_TRUE(home.progress.met_unshown());
}

TEST(DuplicateFinder, CountsAFileOnceWhenItsFolderIsHandedOverTwice) {
  DuplicatesHome home;
  auto a = home.copy("Downloads/a.bin", kTen, {{0, "T"}});
  auto b = home.copy("Downloads/b.bin", kTen, {{0, "T"}});
  // Downloads given twice still yields one pair, not four copies.
  EXPECT_EQ(copy_paths(home.find({home.home + "\\Downloads", home.home + "\\Downloads"})), (Paths{{a, b}}));
}

TEST(DuplicateFinder, DropsAFileThatCannotBeReadAndKeepsTheRest) {
  for (unsigned threads : {1u, 4u}) {
    DuplicatesHome home;
    auto a = home.copy("Downloads/a.bin", kTen, {{0, "U"}});
    auto b = home.copy("Downloads/b.bin", kTen, {{0, "U"}});
    auto c = home.copy("Downloads/c.bin", kTen, {{0, "U"}});
    // b's open fails; with one thread or four the group still forms from a and c.
    home.watcher.refused.insert(b);
    EXPECT_EQ(copy_paths(home.find(home.user_folders(), threads)), (Paths{{a, c}})) << threads << " threads";
  }
}

TEST(DuplicateFinder, ACancelWhileHashingAnswersNothing) {
  DuplicatesHome home;
  home.copy("Downloads/a.bin", kTen, {{0, "V"}});
  home.copy("Downloads/b.bin", kTen, {{0, "V"}});
  auto roots = model_store_roots(home.home, user_folder_label(home.user_folders()));
  auto groups = find_model_duplicates(
      home.fs, roots, home.cancel, [&](std::string_view) { home.cancel = true; }, 1);
  EXPECT_TRUE(groups.empty());
}

#ifndef _WIN32
TEST(DuplicateFinder, NeverTakesAFileForItsOwnDuplicate) {
  DuplicatesHome home;
  home.copy("Downloads/a.bin", kTen, {{0, "W"}});
  home.folder("Users/ana/Desktop");
  // The Desktop name is a hard link to the same file and Documents is a symlink to Downloads, so
  // every path here reaches one file and no group forms.
  std::filesystem::create_hard_link(home.host("Users/ana/Downloads/a.bin"), home.host("Users/ana/Desktop/a.bin"));
  std::filesystem::create_directory_symlink(home.host("Users/ana/Downloads"), home.host("Users/ana/Documents"));
  EXPECT_TRUE(home.find().empty());
}

TEST(DuplicateFinder, KeepsTheFirstPathOfAHardLinkedFileBesideItsRealCopy) {
  DuplicatesHome home;
  home.copy("Downloads/a.bin", kTen, {{0, "X"}});
  auto copied = home.copy("Documents/c.bin", kTen, {{0, "X"}});
  home.folder("Users/ana/Desktop");
  std::filesystem::create_hard_link(home.host("Users/ana/Downloads/a.bin"), home.host("Users/ana/Desktop/a.bin"));
  auto linked = home.win("Users/ana/Desktop/a.bin");
  auto groups = home.find();
  // The two hard-linked paths count as one file, represented by Desktop/a.bin, first by path; with
  // c.bin they make one group.
  EXPECT_EQ(copy_paths(groups), (Paths{{linked, copied}}));
  ASSERT_EQ(groups.size(), 1u);
  // Reclaimable is just the first copy's allocated size: only one real copy can go.
  EXPECT_EQ(groups[0].reclaimable, groups[0].copies[0].allocated);
}

TEST(DuplicateFinder, ShowsHuggingFaceBlobsThroughTheSnapshotLinksThatNameThem) {
  DuplicatesHome home;
  const std::string repo = "Users/ana/.cache/huggingface/hub/models--acme--tiny-llm/";
  const std::string linked(64, 'd');
  const std::string alone(64, 'e');
  // The two blobs and a plain file under snapshots/rev/sub are sized to kModelStoreMinimum without
  // data.
  for (const std::string& name : {"blobs/" + linked, "blobs/" + alone, std::string("snapshots/rev/sub/big.bin")}) {
    home.file(repo + name, 0);
    std::filesystem::resize_file(home.host(repo + name), kModelStoreMinimum);
  }
  // model.safetensors in snapshots/rev links back through ../../ to the first blob.
  std::filesystem::create_symlink("../../blobs/" + linked, home.host(repo + "snapshots/rev/model.safetensors"));
  std::vector<DuplicateCandidate> candidates;
  gather_hugging_face(home.fs, home.home + "\\.cache\\huggingface\\hub", candidates);
  std::map<std::string, std::string> displays;
  for (const auto& c : candidates) displays[std::string(win_path::file_name(c.path).value_or(""))] = c.display;
  // A linked blob shows the repo and the link's name; a blob no link names shows the repo alone; a
  // plain snapshot file shows the repo and its own file name, without the sub folder.
  EXPECT_EQ(displays, (std::map<std::string, std::string>{{"big.bin", "acme/tiny-llm/big.bin"},
                                                          {linked, "acme/tiny-llm/model.safetensors"},
                                                          {alone, "acme/tiny-llm"}}));
}
#endif

}  // namespace
}  // namespace kelpa
