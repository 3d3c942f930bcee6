/*
 * Checks item_description, which returns an optional text view for a catalogue item name.
 * kTextGroups lists every name, grouped so that the names in one group must share a single stored
 * text and each group has wording of its own. The tests walk it to check that every name is
 * covered and that texts are shared, then check the lengths and characters of names and texts.
 * Further tests check that only an exact whole name matches and that a sample of texts reads word
 * for word. A name added to the catalogue needs a place in kTextGroups and new counts below.
 */
#include "scanners/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kelpa {
namespace {

// Every name of the catalogue; the names of one inner list share one text, and every list has a
// text of its own.
const std::vector<std::vector<std::string_view>> kTextGroups = {
    // Windows system locations
    {"User Temp"},
    {"Windows Temp"},
    {"Crash Dumps"},
    {"Windows Error Reports"},
    {"Thumbnail & Icon Cache"},
    {"Internet Cache"},
    {"Windows Update Cache"},
    {"Delivery Optimization Cache"},
    {"Recycle Bin"},
    // Developer caches
    {"npm Cache"},
    {"Yarn Cache"},
    {"pnpm Store"},
    {"NuGet Packages"},
    {"NuGet HTTP Cache"},
    {"Gradle Caches"},
    {"Maven Repository"},
    {"Go Module Cache"},
    {"Go Build Cache"},
    {"Cargo Registry Cache", "Cargo Registry Src"},
    {"Cargo Git Cache"},
    {"Puppeteer Browsers"},
    {"Playwright Browsers"},
    {"Electron Cache", "Electron Builder Cache"},
    {"Dart & Flutter Pub Cache"},
    {"Deno Cache"},
    {"pre-commit Environments"},
    {"Android Emulator Images"},
    {"Android SDK System Images"},
    // AI model stores and Python caches
    {"Hugging Face Hub Cache"},
    {"Hugging Face Xet Cache"},
    {"Ollama Models"},
    {"Pip Cache", "Pip Cache (Unix)", "Pip Cache (macOS)"},
    {"uv Cache"},
    {"Anaconda Cache", "Miniconda Cache", "Conda Package Cache"},
    {"PyTorch Hub Models"},
    {"Whisper Models"},
    {"Jan Models"},
    {"Draw Things Models"},
    // Editors and IDEs
    {"Code"},
    {"Code - Insiders"},
    {"VSCodium"},
    {"Cursor"},
    {"Windsurf"},
    {"Antigravity", "Antigravity IDE"},
    {"Trae", "Trae CN"},
    {"Kiro"},
    {"Sublime Text"},
    {"JetBrains IDE Caches"},
    {"Zed Editor Cache"},
    {"Visual Studio for Mac"},
    {"Orphaned Editor Workspaces"},
    {"Oversized Editor History"},
    // AI apps and agent tools
    {"Claude Desktop"},
    {"ChatGPT Desktop", "ChatGPT Helper Cache"},
    {"ChatGPT Atlas"},
    {"Perplexity Comet"},
    {"Microsoft Copilot"},
    {"Warp Terminal", "Warp Terminal Cache"},
    {"Ollama App Cache"},
    {"LM Studio"},
    {"Kimi Desktop"},
    {"Wispr Flow"},
    {"CodeRabbit"},
    {"DevGPT"},
    {"Claude Code Debug Logs"},
    {"Claude Code Telemetry Queue"},
    {"Codex Cache"},
    {"Old Claude Code Versions"},
    {"Antigravity Browser Cache"},
    {"Antigravity Browser Recordings", "Antigravity IDE Recordings", "Antigravity Backup Recordings"},
    {"Chrome Gemini Nano Model"},
    {"Ollama Backup Copies"},
    // Creative and design apps
    {"Adobe Media Cache"},
    {"Adobe Camera Raw Cache"},
    {"Adobe Diagnostic Logs"},
    {"Autodesk CER Cache"},
    {"Affinity Photo Cache", "Affinity Photo 2 Cache", "Affinity Designer Cache", "Affinity Designer 2 Cache",
     "Affinity Publisher Cache", "Affinity Publisher 2 Cache"},
    // Browsers
    {"Google Chrome"},
    {"Google Chrome Canary"},
    {"Chromium"},
    {"Microsoft Edge"},
    {"Brave Browser"},
    {"Vivaldi"},
    {"Opera"},
    {"Arc Browser"},
    {"Chrome Recovery Dumps", "Chrome Canary Recovery Dumps", "Chromium Recovery Dumps", "Edge Recovery Dumps",
     "Brave Recovery Dumps", "Vivaldi Recovery Dumps", "Opera Recovery Dumps", "Arc Recovery Dumps"},
    // Other apps
    {"Slack"},
    {"Discord"},
    {"Microsoft Teams"},
    {"Zoom", "Zoom Cache"},
    {"Spotify Cache", "Spotify Persistent Cache", "Spotify Storage"},
    {"OneDrive Cache", "OneDrive Logs"},
    {"Dropbox Cache"},
    {"Google Updater Cache"},
    {"Mail Downloads", "Mail Downloads (Legacy)"},
    // Virtual machines and containers
    {"Claude Sandbox VM"},
    {"Docker Desktop Disk Image"},
    {"Vagrant Boxes"},
    {"VirtualBox VMs"},
    {"VMware Fusion VMs"},
    {"Parallels Virtual Machines"},
    {"UTM Virtual Machines"},
    {"OrbStack Data"},
    {"Lima VMs"},
    {"Colima VMs"},
    {"Podman Machines"},
    {"Rancher Desktop VM"},
    {"Docker Build Cache"},
    {"Unused Docker Images"},
    // Leftovers of uninstalled apps
    {"Uninstalled App Data", "Uninstalled App Data (Local)", "Uninstalled App Data (Roaming)"},
    {"Uninstalled Store App Data"},
    {"Uninstalled App Caches"},
    {"Uninstalled App Logs"},
    {"Uninstalled App Storage"},
    {"Uninstalled App Containers"},
    {"Uninstalled App Saved State"},
    // Caches of tools no longer installed
    {"Orphaned Ollama Models"},
    {"Orphaned Conda Packages"},
    {"Orphaned Maven Repository"},
    {"Orphaned Go Module Cache"},
    {"Orphaned Gradle Cache"},
    {"Orphaned Windsurf Data"},
    // Apple systems, devices and tools
    {"User Trash"},
    {"User Caches"},
    {"User Logs"},
    {"System Logs"},
    {"Photos Media Analysis Cache"},
    {"macOS Installers"},
    {"Homebrew Cache"},
    {"CocoaPods Cache"},
    {"Xcode Derived Data"},
    {"Xcode Archives"},
    {"Xcode iOS Device Support"},
    {"iOS Simulator Caches"},
    {"Simulator Runtimes"},
    {"Unavailable Simulators"},
    {"Orphaned iOS Simulators"},
    {"iOS Update Files"},
    {"iPhone & iPad Backups"},
};

// True when every character lies between space (0x20) and tilde (0x7E). Tabs, line breaks and DEL
// fail, and so does each byte of a multibyte UTF-8 character, whether char is signed (negative) or
// unsigned (0x80 or above). An empty view passes.
bool plain_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Each group's first name fixes the text. Every name in the group must be new to the names set and
// must return that same pointer. Texts are collected by content, so two groups with equal wording
// would shrink the texts set.
TEST(ItemDescription, HoldsEveryNameWithOneTextPerGroup) {
  std::set<std::string_view> names;
  std::set<std::string> texts;
  for (const auto& group : kTextGroups) {
    auto first = item_description(group.front());
    // ASSERT ends the test here, before *first is read for a name with no text.
    ASSERT_TRUE(first) << group.front();
    texts.insert(std::string(*first));
    for (std::string_view name : group) {
      EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
      // Looked up again for every name, the first included, so the first name is also checked
      // against the names set.
      auto text = item_description(name);
      ASSERT_TRUE(text) << name;
      // One text held once: the very same characters, not an equal copy.
      EXPECT_EQ(text->data(), first->data()) << name;
    }
  }
  // 170 names in all; any catalogue change has to move this count together with kTextGroups.
  EXPECT_EQ(names.size(), 170u);
  // Distinct texts by content.
  EXPECT_EQ(texts.size(), 139u);
  // As many groups as distinct texts, so no two groups share wording.
  EXPECT_EQ(kTextGroups.size(), 139u);
}

// Bounds checked for every name: names run from 4 to 30 characters ("Code" is 4, "Antigravity
// Browser Recordings" is 30) and texts from 76 to 289 characters.
TEST(ItemDescription, NamesAndTextsStayWithinTheirLimits) {
  for (const auto& group : kTextGroups) {
    for (std::string_view name : group) {
      EXPECT_GE(name.size(), 4u) << name;
      EXPECT_LE(name.size(), 30u) << name;
      EXPECT_TRUE(plain_ascii(name)) << name;
      std::string_view text = *item_description(name);
      EXPECT_GE(text.size(), 76u) << name;
      EXPECT_LE(text.size(), 289u) << name;
      // Plain ASCII also rules out line breaks and typographic apostrophes.
      EXPECT_TRUE(plain_ascii(text)) << name;
      // No text may contain an exclamation mark.
      EXPECT_EQ(text.find('!'), std::string_view::npos) << name;
    }
  }
}

// Near misses of real names: changed case, an added leading or trailing space, a cut or extended
// name, the empty name, a bare prefix, and names that merely contain a catalogue name. None may
// match, so the lookup must compare the whole name exactly.
TEST(ItemDescription, MatchesTheWholeNameExactly) {
  const char* misses[] = {
      "NPM Cache",
      "npm cache",
      " npm Cache",
      "npm Cache ",
      "npm Cach",
      "npm Cache2",
      "",
      "npm",
      "Orphaned Editor Workspaces (Cursor)",
      "Cursor Workspaces",
      "Code -",
      "code",
      "Orphaned Gradle Cache and more names than thirty bytes",
  };
  // Quoting the name in the failure message shows the spaces that make a case differ.
  for (const char* name : misses) EXPECT_FALSE(item_description(name)) << '"' << name << '"';
  EXPECT_TRUE(item_description("npm Cache"));
  // Code and Code - Insiders are separate groups, so their texts differ in content, while Trae and
  // Trae CN share one group and so one stored text.
  EXPECT_NE(*item_description("Code"), *item_description("Code - Insiders"));
  EXPECT_EQ(item_description("Trae")->data(), item_description("Trae CN")->data());
}

// Texts are compared word for word. Several names here are not the first of their group, such as
// Arc Recovery Dumps and Uninstalled App Data (Roaming), so the shared text is checked through
// them too.
TEST(ItemDescription, QuotedTextsAreExact) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"User Temp",
       "Your user account's temporary files folder. Safe to remove. Windows and apps recreate temp "
       "files as needed. Anything written in the last day is left out, since an app may still be "
       "using it."},
      {"Windows Update Cache",
       "Installer files Windows Update already applied. Safe to remove. Windows re-downloads anything "
       "it still needs. Requires administrator approval."},
      {"Recycle Bin",
       "Files you've already deleted, waiting in the Recycle Bin. Emptying it frees the space "
       "permanently. Make sure nothing here still matters."},
      {"npm Cache",
       "npm's download cache of JavaScript packages. Safe to remove. Packages are re-downloaded on the "
       "next install, so an offline install (`npm install --offline`) then fails; your projects are "
       "not touched."},
      {"Go Module Cache",
       "Go modules downloaded for your projects. Safe to remove. `go build` re-downloads what it needs; "
       "your source code is not touched."},
      {"Ollama Models",
       "AI models you've downloaded for Ollama. Safe to delete, but large models take time and "
       "bandwidth to re-download. Models you made yourself with `ollama create` are not downloaded "
       "again: they are lost. Keep them if you use Ollama regularly."},
      {"Google Chrome",
       "Chrome's web page and GPU caches. Safe to remove. Chrome recreates them as you browse. "
       "Bookmarks, passwords, and history are not touched."},
      {"Arc Recovery Dumps",
       "Data the browser could not recover after a crash or forced quit, set aside in `lost` folders. "
       "Safe to remove. The browser already rebuilt these databases without it, and nothing reads "
       "these files again."},
      {"Docker Desktop Disk Image",
       "Docker's virtual disk, holding every image, container, and volume you've built or pulled. "
       "Removing it is a full Docker reset: images are re-pulled and rebuilt, and any data in "
       "unbacked-up volumes is lost."},
      {"Docker Build Cache",
       "Layers Docker saved from earlier image builds to make rebuilds faster. Safe to remove. Your "
       "images, containers and volumes are kept; the next build of each image is slower. On Windows "
       "the space stays inside Docker's virtual disk until that disk is compacted."},
      {"Uninstalled App Data (Roaming)",
       "Settings and data left behind by apps that appear to be uninstalled. Review each item. Only "
       "remove entries for apps you no longer use."},
      {"Orphaned Gradle Cache",
       "Gradle versions, JDKs and files Gradle downloaded, but no Gradle or project wrapper here runs "
       "Gradle and it has not been used for a month. Safe to remove. Your `gradle.properties` and init "
       "scripts are not touched."},
      {"Orphaned Editor Workspaces",
       "Settings and chat history your editor kept for project folders that no longer exist on this "
       "computer. Only that project's history is lost. Folders on drives that are not plugged in are "
       "left alone."},
      {"Oversized Editor History",
       "This editor's chat and workspace history database has grown very large, which can make it "
       "slow or unresponsive. Kelpa will not delete it, because it holds your history. To shrink it, "
       "run the editor's clear-history command, or delete old chats inside the editor."},
      {"Old Claude Code Versions",
       "Earlier builds of Claude Code that a newer one replaced. Safe to remove. Kelpa keeps the "
       "newest build and the one your `claude` command uses."},
      {"Ollama Backup Copies",
       "Since Ollama 0.40, converting a model to the new runner keeps the old copy as a rollback "
       "backup. Safe to remove: your models keep working. Kelpa removes only the backups, the same way "
       "Ollama's own cleanup does. If you ever downgrade Ollama below 0.40, those models have to be "
       "pulled again."},
      {"Chrome Gemini Nano Model",
       "The Gemini Nano model Chrome downloads for its built-in AI features, usually 3 to 4 GB. "
       "Removing it is harmless, but Chrome downloads it again unless you turn off Settings > System > "
       "On-device AI in Chrome. Turning that setting off also removes it."},
  };
  for (const auto& c : cases) {
    auto text = item_description(c.name);
    ASSERT_TRUE(text) << c.name;
    // Compares the view's characters with the C string, not pointers.
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

}  // namespace
}  // namespace kelpa
