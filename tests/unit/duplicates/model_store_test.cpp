// The Ollama manifests: which exist, which model each describes, and which blobs each uses.
#include "duplicates/model_store.h"

#include <gtest/gtest.h>

#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

// A store path relative to the fixture home; `home.text` writes under it and `home.win` turns it
// into the Windows form the functions are given.
const std::string kStore = "Users/ana/.ollama/models";

// The user folders passed in come back unchanged in `user_folders`, beside the fixed roots under
// the home.
TEST(ModelStore, RootsAreJoinedToTheHomeAsWritten) {
  auto roots = model_store_roots("C:\\Users\\ana", {{"Desktop", "C:\\Users\\ana\\Desktop"}});
  EXPECT_EQ(roots.ollama_models, "C:\\Users\\ana\\.ollama\\models");
  EXPECT_EQ(roots.hugging_face_hub, "C:\\Users\\ana\\.cache\\huggingface\\hub");
  EXPECT_EQ(roots.lm_studio, (std::vector<std::string>{"C:\\Users\\ana\\.lmstudio\\models",
                                                       "C:\\Users\\ana\\.cache\\lm-studio\\models"}));
  ASSERT_EQ(roots.user_folders.size(), 1u);
  EXPECT_EQ(roots.user_folders[0].label, "Desktop");
}

TEST(ModelStore, NamesEachManifestByItsModel) {
  FixtureHome home;
  // Manifests from one to seven levels below `manifests`; the expected map leaves out `six-deep`,
  // so the seven-level one gets no entry.
  for (const char* manifest : {"registry.ollama.ai/library/llama3.2/latest", "registry.ollama.ai/acme/tiny-gguf/Q4_K_M",
                               "x/latest", "a/b/c/d/e/five-deep", "a/b/c/d/e/f/six-deep", ".hidden/library/m/t"}) {
    home.text(kStore + "/manifests/" + manifest, "{}");
  }
  std::map<std::string, std::string> models;
  for (const auto& entry : list_ollama_manifests(home.fs, home.win(kStore))) {
    EXPECT_TRUE(entry.path.starts_with(home.win(kStore) + "\\manifests\\")) << entry.path;
    // 11 is the length of `\manifests\`, so each key is the manifest's path below that folder.
    models[entry.path.substr(home.win(kStore).size() + 11)] = entry.model;
  }
  // The names show the `library` namespace dropped (`llama3.2:latest`), other namespaces kept
  // (`acme/tiny-gguf`), and one- or five-level paths named by their last part alone.
  EXPECT_EQ(models, (std::map<std::string, std::string>{
                        {"registry.ollama.ai\\library\\llama3.2\\latest", "llama3.2:latest"},
                        {"registry.ollama.ai\\acme\\tiny-gguf\\Q4_K_M", "acme/tiny-gguf:Q4_K_M"},
                        {"x\\latest", "latest"},
                        {"a\\b\\c\\d\\e\\five-deep", "five-deep"},
                        {".hidden\\library\\m\\t", "m:t"},
                    }));
  // A store folder that does not exist lists no manifests.
  EXPECT_TRUE(list_ollama_manifests(home.fs, home.win("Users/ana/nowhere")).empty());
}

TEST(ModelStore, ReadsTheConfigThenTheLayerDigests) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> digests;
  };
  // The config digest comes first, then layer digests in order; non-string digests and non-object
  // layers are skipped, repeats stay, and unparsable, non-object or non-UTF-8 text gives none.
  const std::vector<Case> cases = {
      {"a manifest",
       R"({"layers":[{"digest":"sha256:b"},{"digest":"sha256:c"}],"config":{"digest":"sha256:a"}})",
       {"sha256:a", "sha256:b", "sha256:c"}},
      {"odd layers", R"({"layers":[{"digest":7},"x",{"size":1},{"digest":"sha256:d"}],"config":[]})", {"sha256:d"}},
      {"repeats kept", R"({"config":{"digest":"same"},"layers":[{"digest":"same"}]})", {"same", "same"}},
      {"not JSON", R"({"config":{"digest":"sha256:a"})", {}},
      {"not an object", R"(["sha256:a"])", {}},
      {"not UTF-8", "{\"config\":{\"digest\":\"\xff\"}}", {}},
  };
  FixtureHome home;
  for (const auto& c : cases) {
    // Each case overwrites the same file.
    home.text(kStore + "/m", c.content);
    EXPECT_EQ(manifest_blob_digests(home.fs, home.win(kStore + "/m")), c.digests) << c.what;
  }
  EXPECT_TRUE(manifest_blob_digests(home.fs, home.win(kStore + "/missing")).empty());
  // The JSON stays valid, but the padding takes the file past `kLargestManifest`, and it yields no
  // digests.
  home.text(kStore + "/huge", R"({"config":{"digest":"sha256:a"}})" + std::string(kLargestManifest, ' '));
  EXPECT_TRUE(manifest_blob_digests(home.fs, home.win(kStore + "/huge")).empty());
}

}  // namespace
}  // namespace kelpa
