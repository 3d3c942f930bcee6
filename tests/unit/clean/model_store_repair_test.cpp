// After a model-store blob is gone, its store no longer points at it: an Ollama model that used
// the blob goes to the Recycle Bin with its manifest, and the dangling links of a Hugging Face
// repository go. Nothing else is touched, and nothing here can fail the clean.
#ifndef _WIN32
#include "clean/model_store_repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clean/clean_files.h"
#include "clean/real_location.h"
#include "clean_fixture.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::CleanFixture;

// Two 64-hex digests: kDigits names the blob the tests remove, kOther a blob that stays and that
// every manifest below uses as its config.
const std::string kDigits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kOther(64, 'f');
const std::string kOllama = ".ollama/models/";
const std::string kRepo = ".cache/huggingface/hub/models--acme--tiny-llm/";

// The config is always kOther and the one layer is the given digest, so only the layer decides
// whether removing the kDigits blob concerns a manifest.
std::string manifest_using(const std::string& digits) {
  return R"({"config":{"digest":"sha256:)" + kOther + R"("},"layers":[{"digest":"sha256:)" + digits + R"("}]})";
}

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// What a clean with an empty Keep List judges by, for calling the repair on its own.
struct Judge {
  // Members are built in declaration order: home and roots must come before rules, which takes
  // them, and rules before context, which takes rules; the empty braces are the Keep List.
  explicit Judge(const CleanFixture& f)
      : roots(attached_drive_roots(f.env, f.fs)),
        rules(f.platform, home, roots, {}),
        context{f.platform, home, roots, rules, f.platform.processes} {}
  const std::string home = "C:\\Users\\ana";
  const std::vector<std::string> roots;
  const RealLocationRules rules;
  const CleanContext context;
};

// Calls repair_model_store with no clean around it, so the removed path needs no file behind it.
void repair(const CleanFixture& f, const std::string& removed) {
  Judge judge(f);
  repair_model_store(judge.context, removed);
}

// Names of what reached the fixture's trash; empty when the trash folder was never made.
std::set<std::string> trashed(const CleanFixture& f) {
  std::set<std::string> names;
  if (fs::exists(f.trash_files())) {
    for (const auto& entry : fs::directory_iterator(f.trash_files())) names.insert(entry.path().filename().string());
  }
  return names;
}

class OllamaStore : public ::testing::Test {
 protected:
  // Two blobs, two manifests using kDigits, one using only kOther, and one naming kDigits in text
  // that is not valid JSON.
  void SetUp() override {
    blob = f.file(kOllama + "blobs/sha256-" + kDigits, 100);
    f.file(kOllama + "blobs/sha256-" + kOther, 100);
    write(manifests("library/llama3.2/latest"), manifest_using(kDigits));
    write(manifests("acme/tiny/q4"), manifest_using(kDigits));
    write(manifests("acme/other/q8"), manifest_using(kOther));
    // Missing its final brace, so it does not parse.
    write(manifests("acme/broken/q8"), "{\"layers\":[{\"digest\":\"sha256:" + kDigits + "\"}]");
  }
  fs::path manifests(const std::string& model) const {
    return f.host("Users/ana/" + kOllama + "manifests/registry.ollama.ai/" + model);
  }
  CleanFixture f;
  std::string blob;
};

TEST_F(OllamaStore, TrashesTheManifestsThatUseAClearedBlob) {
  auto result = clean_files(f.platform, f.sink, {{blob}, std::vector<std::string>{blob}, false, {}});
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value().errors.empty());
  // The blob and the two manifests that use it, by their last path names.
  EXPECT_EQ(trashed(f), (std::set<std::string>{"sha256-" + kDigits, "latest", "q4"}));
  EXPECT_FALSE(fs::exists(manifests("library/llama3.2/latest")));
  EXPECT_FALSE(fs::exists(manifests("acme/tiny/q4")));
  EXPECT_TRUE(fs::exists(manifests("acme/other/q8")));
  // Not JSON: it names nothing, so it stays.
  EXPECT_TRUE(fs::exists(manifests("acme/broken/q8")));
  EXPECT_TRUE(f.exists(kOllama + "blobs/sha256-" + kOther));
}

TEST_F(OllamaStore, ARefusedMoveLeavesTheManifestAndTheCleanAsTheyWere) {
  // The refused manifest stays, yet the clean reports no error and books the blob's 100 bytes, and
  // the other manifest still goes.
  f.remover.refuse.insert(f.windows(kOllama + "manifests/registry.ollama.ai/library/llama3.2/latest"));
  auto result = clean_files(f.platform, f.sink, {{blob}, std::nullopt, false, {}});
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value().errors.empty());
  EXPECT_EQ(result.value().reclaimed_bytes, 100u);
  EXPECT_TRUE(fs::exists(manifests("library/llama3.2/latest")));
  EXPECT_FALSE(fs::exists(manifests("acme/tiny/q4")));
}

TEST_F(OllamaStore, AManifestOnTheKeepListStays) {
  const std::string kept = f.windows(kOllama + "manifests/registry.ollama.ai/library/llama3.2/latest");
  auto result = clean_files(f.platform, f.sink, {{blob}, std::nullopt, false, {kept}});
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value().errors.empty());
  EXPECT_TRUE(fs::exists(manifests("library/llama3.2/latest")));
  EXPECT_FALSE(fs::exists(manifests("acme/tiny/q4")));
}

// What goes is judged where it really lies: a store named through a link is not the place the
// manifests were found in.
TEST_F(OllamaStore, LeavesAStoreNamedThroughALink) {
  fs::create_directory_symlink(f.host("Users/ana/.ollama"), f.host("Users/ana/ollama-link"));
  // The blob is named through ollama-link, so the store is not judged to be the .ollama folder the
  // link points to, and nothing goes.
  repair(f, f.windows("ollama-link/models/blobs/sha256-" + kDigits));
  EXPECT_TRUE(trashed(f).empty());
}

TEST_F(OllamaStore, ChangesNothingForOtherNamesOrPlaces) {
  // Near misses: a suffix after the digits, the blobs folder itself, the right name in another
  // folder, and the folder in other case.
  const std::vector<std::string> removed = {
      f.windows(kOllama + "blobs/sha256-" + kDigits + "-partial"),
      f.windows(kOllama + "blobs"),
      f.windows(kOllama + "other/sha256-" + kDigits),
      f.windows(kOllama + "Blobs/sha256-" + kDigits),
  };
  for (const auto& path : removed) repair(f, path);
  EXPECT_TRUE(trashed(f).empty());
  // A failed removal runs no repair.
  f.remover.faults[blob] = {std::nullopt, platform::IoErrorKind::PermissionDenied, "denied"};
  EXPECT_TRUE(clean_files(f.platform, f.sink, {{blob}, std::nullopt, true, {}}));
  EXPECT_TRUE(trashed(f).empty());
}

TEST(ModelStoreRepair, RepairsAStoreOnAnAttachedDriveFromThePathAlone) {
  CleanFixture f;
  // A manifest under an arbitrary registry folder r on the drive the D: path maps to; the removed
  // name uses the sha256: spelling rather than sha256-.
  write(f.root.path() / "d/models/manifests/r/library/m/latest", manifest_using(kDigits));
  repair(f, "D:\\models\\blobs\\sha256:" + kDigits);
  EXPECT_EQ(trashed(f), (std::set<std::string>{"latest"}));
}

TEST(ModelStoreRepair, RemovesEveryDanglingSnapshotLinkAndNothingElse) {
  CleanFixture f;
  // f.file returns the blob's Windows path, which the repair receives after the file itself has
  // been removed.
  const std::string blob = f.file(kRepo + "blobs/" + kDigits, 100);
  f.file(kRepo + "blobs/" + kOther, 100);
  fs::path snapshots = f.host("Users/ana/" + kRepo + "snapshots");
  // rev/a/b/c/d/e is six folders below snapshots and rev/a/b/c/d/e/f seven, so at-six lies within
  // the walk's reach and at-seven beyond it.
  fs::create_directories(snapshots / "rev/a/b/c/d/e/f");
  fs::create_symlink("../../blobs/" + kDigits, snapshots / "rev/model.safetensors");
  fs::create_symlink("../../blobs/" + kOther, snapshots / "rev/live.safetensors");
  // Already dangling and pointing elsewhere, yet removed too: each dangling link within reach
  // goes, not only those to the removed blob.
  fs::create_symlink("../../blobs/gone-before", snapshots / "rev/stale.json");
  fs::create_symlink("/nowhere/at/all", snapshots / "rev/a/b/c/d/e/at-six");
  fs::create_symlink("/nowhere/at/all", snapshots / "rev/a/b/c/d/e/f/at-seven");
  write(snapshots / "rev/README.md", "readme");
  // Removes the blob directly so model.safetensors dangles when the repair runs.
  fs::remove(f.host("Users/ana/" + kRepo + "blobs/" + kDigits));
  repair(f, blob);
  // symlink_status looks at the link itself, so a dangling link still counts as present.
  auto present = [&](const std::string& relative) {
    std::error_code ec;
    return fs::symlink_status(snapshots / relative, ec).type() != fs::file_type::not_found;
  };
  EXPECT_FALSE(present("rev/model.safetensors"));
  EXPECT_FALSE(present("rev/stale.json"));
  EXPECT_FALSE(present("rev/a/b/c/d/e/at-six"));
  EXPECT_TRUE(present("rev/a/b/c/d/e/f/at-seven"));
  EXPECT_TRUE(present("rev/live.safetensors"));
  EXPECT_TRUE(present("rev/README.md"));
  EXPECT_TRUE(f.exists(kRepo + "blobs/" + kOther));
}

TEST(ModelStoreRepair, NeverReachesThroughALinkedIndexFolder) {
  CleanFixture f;
  // The repository's snapshots and the store's manifests lead into the user's own folders.
  fs::path documents = f.host("Users/ana/Documents");
  // A dangling link and a manifest using kDigits inside Documents, which a repair that followed
  // the linked snapshots or manifests folders would remove or trash.
  fs::create_directories(documents / "notes");
  fs::create_symlink("/nowhere", documents / "notes/shortcut");
  write(documents / "library/m/t/latest", manifest_using(kDigits));
  fs::create_directories(f.host("Users/ana/" + kRepo));
  fs::create_directory_symlink(documents, f.host("Users/ana/" + kRepo + "snapshots"));
  fs::create_directories(f.host("Users/ana/" + kOllama));
  fs::create_directory_symlink(documents, f.host("Users/ana/" + kOllama + "manifests"));
  repair(f, f.windows(kRepo + "blobs/" + kDigits));
  repair(f, f.windows(kOllama + "blobs/sha256-" + kDigits));
  EXPECT_TRUE(fs::is_symlink(documents / "notes/shortcut"));
  EXPECT_TRUE(fs::exists(documents / "library/m/t/latest"));
  EXPECT_TRUE(trashed(f).empty());
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

TEST(ModelStoreRepair, OnlyOnPosix) {
  GTEST_SKIP() << "its stores hold symbolic links, which Wine cannot create; the Ollama repair runs through "
                  "kelpa-invoke in InvokeUserFiles";
}
#endif
