/*
 * Maps each item name to a fixed one-paragraph description, and returns nothing for a name it does
 * not know. The rows sit in one table grouped by kind of location. A long text that several names
 * share is held once as a constant. At compile time the table is checked for its size, for the
 * length of every name and text, and for plain printable ASCII. It is then copied into an array
 * sorted by name, and a duplicate name stops the build. item_description binary-searches that
 * sorted copy, so a lookup touches no mutable state and needs no setup call first; the match is
 * exact and case-sensitive.
 */
#include "scanners/catalog.h"

#include <algorithm>
#include <array>

namespace kelpa {
namespace {

// One catalogue row. Both views refer to string literals, which live for the whole program, so the
// view item_description returns stays valid after the call.
struct CatalogEntry {
  // The lookup key. item_description matches it byte for byte, so "Zoom" is found and "zoom" is
  // not. The static_assert below keeps it between 4 and 30 printable ASCII characters.
  std::string_view name;
  // The description returned for the name. Several rows may point at the same constant, so editing
  // a shared constant changes every row that uses it.
  std::string_view text;
};

// Texts that several names share; each is held once and every one of its names points at it.
constexpr std::string_view kCargoRegistryText =
    "Rust crates Cargo downloaded from the registry. Safe to remove. Cargo re-downloads what your "
    "projects need on the next build; your code is not touched.";
// Shared by "Electron Cache" and "Electron Builder Cache", so both names return identical text.
constexpr std::string_view kElectronText =
    "Electron runtimes cached for building and packaging apps. Safe to remove. They are "
    "re-downloaded on the next build; your projects are not touched.";
// Returned for all three pip rows: "Pip Cache", "Pip Cache (Unix)" and "Pip Cache (macOS)". The
// platform in the name does not change the text.
constexpr std::string_view kPipText =
    "pip's cache of downloaded Python packages. Safe to remove. Packages are re-downloaded on the "
    "next install, so an offline install then fails; your environments are not touched.";
// Shared by "Anaconda Cache", "Miniconda Cache" and "Conda Package Cache". "Orphaned Conda
// Packages" has its own text.
constexpr std::string_view kCondaText =
    "Package archives conda downloaded for your environments. Safe to remove. conda downloads "
    "them again when needed; your environments keep working.";
// Shared by "Antigravity" and "Antigravity IDE". The Antigravity browser-cache and recordings rows
// use other texts.
constexpr std::string_view kAntigravityText =
    "Antigravity's web, GPU, and code caches. Safe to remove. Antigravity recreates them on the "
    "next launch. Settings, chats, and projects are not touched.";
// Shared by "Trae" and "Trae CN".
constexpr std::string_view kTraeText =
    "Trae's web, GPU, and code caches. Safe to remove. Trae recreates them on the next launch. "
    "Settings, chats, and projects are not touched.";
// Shared by "ChatGPT Desktop" and "ChatGPT Helper Cache". "ChatGPT Atlas" has a text of its own.
constexpr std::string_view kChatGptText =
    "The ChatGPT app's web and GPU caches. Safe to remove. ChatGPT recreates them on the next "
    "launch. Your conversations are not touched.";
// Shared by "Warp Terminal" and "Warp Terminal Cache".
constexpr std::string_view kWarpText =
    "Warp's web, GPU, and code caches. Safe to remove. Warp recreates them on the next launch. "
    "Settings, workflows, and your account are not touched.";
// Shared by the three recordings rows: Browser, IDE and Backup. "Antigravity Browser Recordings"
// has 30 characters, the longest name the length check below allows.
constexpr std::string_view kAntigravityRecordingsText =
    "Screen recordings of what Antigravity's browser agent did in past tasks. Safe to remove once "
    "you no longer need to review them. Your projects are not touched.";
// Shared by six rows: the plain and the "2" names of Affinity Photo, Designer and Publisher.
constexpr std::string_view kAffinityText =
    "Cache files an Affinity app keeps while you edit. Safe to remove while the app is closed. It "
    "recreates them as needed; your documents are not touched.";
// Shared by the eight "Recovery Dumps" rows, one for each browser in the browser group. The
// backticks around lost pass the ASCII check, since '`' is 0x60, inside the range 0x20 to 0x7E.
constexpr std::string_view kRecoveryDumpsText =
    "Data the browser could not recover after a crash or forced quit, set aside in `lost` "
    "folders. Safe to remove. The browser already rebuilt these databases without it, and nothing "
    "reads these files again.";
// Shared by "Zoom" and "Zoom Cache".
constexpr std::string_view kZoomText =
    "Zoom's cached web content and images. Safe to remove. Zoom recreates them on the next "
    "launch. Meetings, recordings, and your account are not touched.";
// Shared by "Spotify Cache", "Spotify Persistent Cache" and "Spotify Storage".
constexpr std::string_view kSpotifyText =
    "Spotify's cache of streamed music and app data. Safe to remove. Songs stream again as you "
    "play them; offline downloads may need to download again.";
// Shared by "OneDrive Cache" and "OneDrive Logs".
constexpr std::string_view kOneDriveText =
    "OneDrive's logs and cached sync data. Safe to remove. OneDrive recreates them as it syncs. "
    "Your files in OneDrive are not touched.";
// Shared by "Mail Downloads" and "Mail Downloads (Legacy)".
constexpr std::string_view kMailDownloadsText =
    "Attachments Apple Mail saved when you opened them. Safe to remove. Mail fetches them again "
    "from the server; your mailboxes are not touched.";
// Shared by "Uninstalled App Data" and its "(Local)" and "(Roaming)" rows. The store, cache, log,
// storage, container and saved-state rows each have their own text.
constexpr std::string_view kUninstalledAppDataText =
    "Settings and data left behind by apps that appear to be uninstalled. Review each item. Only "
    "remove entries for apps you no longer use.";

// Every name with its text, in the order the product groups the locations.
constexpr CatalogEntry kCatalog[] = {
    // Windows system locations
    {"User Temp",
     "Your user account's temporary files folder. Safe to remove. Windows and apps recreate "
     "temp files as needed. Anything written in the last day is left out, since an app may "
     "still be using it."},
    {"Windows Temp",
     "Temporary files Windows and installers left behind. Safe to remove. Files still in use "
     "are skipped and anything written in the last day is left out; Windows recreates the rest "
     "as needed."},
    {"Crash Dumps",
     "Memory dumps apps wrote when they crashed. Safe to remove. They only help developers "
     "debug old crashes; your apps and data are not touched."},
    {"Windows Error Reports",
     "Reports Windows collected about apps that crashed or stopped responding. Safe to remove. "
     "Your apps keep working normally without them."},
    {"Thumbnail & Icon Cache",
     "Thumbnails and icons File Explorer saved to show folders faster. Safe to remove. Explorer "
     "rebuilds them as you browse; folders may open slower at first."},
    {"Internet Cache",
     "Web content Windows cached for apps that use its built-in web engine. Safe to remove. "
     "Pages are downloaded again when needed; passwords and the mail attachments Outlook keeps "
     "here are not touched."},
    {"Windows Update Cache",
     "Installer files Windows Update already applied. Safe to remove. Windows re-downloads "
     "anything it still needs. Requires administrator approval."},
    {"Delivery Optimization Cache",
     "Update files Windows keeps to share with other PCs. Safe to remove. Windows Update works "
     "normally without them. Requires administrator approval."},
    {"Recycle Bin",
     "Files you've already deleted, waiting in the Recycle Bin. Emptying it frees the space "
     "permanently. Make sure nothing here still matters."},

    // Developer caches
    {"npm Cache",
     "npm's download cache of JavaScript packages. Safe to remove. Packages are re-downloaded "
     "on the next install, so an offline install (`npm install --offline`) then fails; your "
     "projects are not touched."},
    {"Yarn Cache",
     "Yarn's cache of downloaded JavaScript packages. Safe to remove. Packages are "
     "re-downloaded on the next install, so an offline install then fails; your projects are "
     "not touched."},
    {"pnpm Store",
     "pnpm's shared store of JavaScript packages. Safe to remove. Packages are re-downloaded on "
     "the next install, so an offline install then fails; your projects are not touched. The "
     "packages your global tools (`pnpm add -g`) and projects link to are left out, so they keep "
     "working."},
    {"NuGet Packages",
     "NuGet packages downloaded for your .NET projects. Safe to remove. `dotnet restore` "
     "re-downloads them, so an offline restore then fails; tools in `dotnet-tools.json` need "
     "`dotnet tool restore`. Packages restored from a local folder or added by hand are left "
     "out: no feed gives them back."},
    {"NuGet HTTP Cache",
     "NuGet's cache of package feed responses and downloads. Safe to remove. NuGet fetches them "
     "again on the next restore; your projects are not touched."},
    {"Gradle Caches",
     "Gradle's downloaded dependencies and build caches. Safe to remove. Gradle re-downloads "
     "what it needs; the next build is slower."},
    {"Maven Repository",
     "Maven's local repository of downloaded Java libraries. Safe to remove. Maven re-downloads "
     "what it needs; your projects are not touched. Libraries you installed by hand or built "
     "here, which no server gives back, are left out."},
    {"Go Module Cache",
     "Go modules downloaded for your projects. Safe to remove. `go build` re-downloads what it "
     "needs; your source code is not touched."},
    {"Go Build Cache",
     "Go's cache of compiled packages and test results. Safe to remove. `go build` recompiles "
     "as needed; the next build is slower."},
    {"Cargo Registry Cache", kCargoRegistryText},
    {"Cargo Registry Src", kCargoRegistryText},
    {"Cargo Git Cache",
     "Git dependencies Cargo cloned for your Rust projects. Safe to remove. Cargo clones them "
     "again on the next build; your source code is not touched."},
    {"Puppeteer Browsers",
     "Browsers Puppeteer downloaded for automated testing. Safe to remove. Puppeteer downloads "
     "them again on the next install."},
    {"Playwright Browsers",
     "Browsers Playwright downloaded for automated testing. Safe to remove. Run `npx playwright "
     "install` to get them back; your tests are not touched."},
    {"Electron Cache", kElectronText},
    {"Electron Builder Cache", kElectronText},
    {"Dart & Flutter Pub Cache",
     "Dart and Flutter packages downloaded by pub. Safe to remove. `flutter pub get` "
     "re-downloads what each project needs; your source code and globally activated packages "
     "are not touched."},
    {"Deno Cache",
     "Deno's cache of downloaded modules and compiled code. Safe to remove. Deno fetches them "
     "again when a script next runs. The data your scripts stored is not touched."},
    {"pre-commit Environments",
     "Hook environments pre-commit installed for your repositories. Safe to remove. pre-commit "
     "rebuilds them the next time hooks run."},
    {"Android Emulator Images",
     "Virtual devices you created for the Android Emulator. Only remove devices you no longer "
     "use: apps and data inside them are lost."},
    {"Android SDK System Images",
     "System images the Android SDK downloaded for emulators. Safe to remove. The SDK Manager "
     "downloads one again when a device needs it."},

    // AI model stores and Python caches
    {"Hugging Face Hub Cache",
     "AI models and datasets downloaded from the Hugging Face Hub. Safe to delete, but large "
     "models take time and bandwidth to re-download. Your access tokens and settings are not "
     "touched."},
    {"Hugging Face Xet Cache",
     "Hugging Face's cache of downloaded model file chunks. Safe to remove. Chunks are fetched "
     "again when a model next downloads."},
    {"Ollama Models",
     "AI models you've downloaded for Ollama. Safe to delete, but large models take time and "
     "bandwidth to re-download. Models you made yourself with `ollama create` are not downloaded "
     "again: they are lost. Keep them if you use Ollama regularly."},
    {"Pip Cache", kPipText},
    {"Pip Cache (Unix)", kPipText},
    {"Pip Cache (macOS)", kPipText},
    {"uv Cache",
     "uv's cache of downloaded Python packages. Safe to remove. uv fetches them again on the "
     "next install; your environments are not touched."},
    {"Anaconda Cache", kCondaText},
    {"Miniconda Cache", kCondaText},
    {"Conda Package Cache", kCondaText},
    {"PyTorch Hub Models",
     "Pretrained models PyTorch Hub downloaded for your code. Safe to delete, but large models "
     "take time and bandwidth to re-download."},
    {"Whisper Models",
     "Speech recognition models downloaded for Whisper. Safe to delete, but the larger models "
     "take time and bandwidth to re-download."},
    {"Jan Models",
     "AI models you've downloaded for Jan. Safe to delete, but large models take time and "
     "bandwidth to re-download. Models you imported from your own files are not downloaded "
     "again. Keep them if you use Jan regularly."},
    {"Draw Things Models",
     "Image models you've downloaded for Draw Things. Safe to delete, but large models take "
     "time and bandwidth to re-download."},

    // Editors and IDEs
    {"Code",
     "Visual Studio Code's web, GPU, and code caches. Safe to remove. VS Code recreates them on "
     "launch. Settings and extensions are not touched."},
    {"Code - Insiders",
     "The caches of VS Code Insiders. Safe to remove. Insiders recreates them on the next "
     "launch. Settings and extensions are not touched."},
    {"VSCodium",
     "VSCodium's web, GPU, and code caches. Safe to remove. VSCodium recreates them on the next "
     "launch. Settings, extensions, and projects are not touched."},
    {"Cursor",
     "Cursor's web, GPU, and code caches. Safe to remove. Cursor recreates them on the next "
     "launch. Settings, chats, and projects are not touched."},
    {"Windsurf",
     "Windsurf's web, GPU, and code caches. Safe to remove. Windsurf recreates them on the next "
     "launch. Settings, chats, and projects are not touched."},
    {"Antigravity", kAntigravityText},
    {"Antigravity IDE", kAntigravityText},
    {"Trae", kTraeText},
    {"Trae CN", kTraeText},
    {"Kiro",
     "Kiro's web, GPU, and code caches. Safe to remove. Kiro recreates them on the next launch. "
     "Settings, specs, and projects are not touched."},
    {"Sublime Text",
     "Sublime Text's cached data. Safe to remove. Sublime Text rebuilds it on the next launch. "
     "Settings, packages, and projects are not touched."},
    {"JetBrains IDE Caches",
     "Caches, indexes, logs and temporary files of JetBrains IDEs. Safe to remove. Each IDE "
     "re-indexes your projects when you next open them, which takes a while. Local History, "
     "settings, plugins and the IDEs the Toolbox installed are not touched."},
    {"Zed Editor Cache",
     "Zed's cache of downloaded language servers and extension data. Safe to remove. Zed "
     "fetches what it needs again; settings and projects are not touched."},
    {"Visual Studio for Mac",
     "Caches and logs of Visual Studio for Mac, which Microsoft has retired. Safe to remove. "
     "Your projects are not touched."},
    {"Orphaned Editor Workspaces",
     "Settings and chat history your editor kept for project folders that no longer exist on "
     "this computer. Only that project's history is lost. Folders on drives that are not plugged "
     "in are left alone."},
    {"Oversized Editor History",
     "This editor's chat and workspace history database has grown very large, which can make it "
     "slow or unresponsive. Kelpa will not delete it, because it holds your history. To shrink "
     "it, run the editor's clear-history command, or delete old chats inside the editor."},

    // AI apps and agent tools
    {"Claude Desktop",
     "Claude Desktop's web, GPU, and code caches. Safe to remove. Claude recreates them on the "
     "next launch. Your chats are not touched."},
    {"ChatGPT Desktop", kChatGptText},
    {"ChatGPT Helper Cache", kChatGptText},
    {"ChatGPT Atlas",
     "ChatGPT Atlas's web page and GPU caches. Safe to remove. Atlas recreates them as you "
     "browse. Bookmarks and history are not touched."},
    {"Perplexity Comet",
     "Comet's web page and GPU caches. Safe to remove. Comet recreates them as you browse. "
     "Bookmarks, passwords, and history are not touched."},
    {"Microsoft Copilot",
     "The Copilot app's web and GPU caches. Safe to remove. Copilot recreates them on the next "
     "launch. Your conversations are not touched."},
    {"Warp Terminal", kWarpText},
    {"Warp Terminal Cache", kWarpText},
    {"Ollama App Cache",
     "The Ollama desktop app's web and GPU caches. Safe to remove. The app recreates them on "
     "launch. Your downloaded models are not touched."},
    {"LM Studio",
     "LM Studio's web, GPU, and code caches. Safe to remove. LM Studio recreates them on the "
     "next launch. Your downloaded models and chats are not touched."},
    {"Kimi Desktop",
     "The Kimi desktop app's web and GPU caches. Safe to remove. Kimi recreates them on the "
     "next launch. Your chats are not touched."},
    {"Wispr Flow",
     "Wispr Flow's web and GPU caches. Safe to remove. Wispr Flow recreates them on the next "
     "launch. Your dictionary, settings, and account are not touched."},
    {"CodeRabbit",
     "CodeRabbit's app caches. Safe to remove. CodeRabbit recreates them on the next launch. "
     "Your reviews, settings, and account are not touched."},
    {"DevGPT",
     "DevGPT's app caches. Safe to remove. DevGPT recreates them on the next launch. Your "
     "chats, settings, and account are not touched."},
    {"Claude Code Debug Logs",
     "Debug logs Claude Code writes during each session. Safe to remove. They only help when "
     "reporting a bug; your sessions are not touched."},
    {"Claude Code Telemetry Queue",
     "Usage events Claude Code queued to send later. Safe to remove. Unsent events are dropped; "
     "your sessions are not touched."},
    {"Codex Cache",
     "The Codex CLI's cache of downloaded data. Safe to remove. Codex fetches what it needs "
     "again; your sessions, settings, and projects are not touched."},
    {"Old Claude Code Versions",
     "Earlier builds of Claude Code that a newer one replaced. Safe to remove. Kelpa keeps the "
     "newest build and the one your `claude` command uses."},
    {"Antigravity Browser Cache",
     "Web page caches of the browser Antigravity's agent drives. Safe to remove. The agent's "
     "browser recreates them as it browses."},
    {"Antigravity Browser Recordings", kAntigravityRecordingsText},
    {"Antigravity IDE Recordings", kAntigravityRecordingsText},
    {"Antigravity Backup Recordings", kAntigravityRecordingsText},
    {"Chrome Gemini Nano Model",
     "The Gemini Nano model Chrome downloads for its built-in AI features, usually 3 to 4 GB. "
     "Removing it is harmless, but Chrome downloads it again unless you turn off Settings > "
     "System > On-device AI in Chrome. Turning that setting off also removes it."},
    {"Ollama Backup Copies",
     "Since Ollama 0.40, converting a model to the new runner keeps the old copy as a rollback "
     "backup. Safe to remove: your models keep working. Kelpa removes only the backups, the same "
     "way Ollama's own cleanup does. If you ever downgrade Ollama below 0.40, those models have "
     "to be pulled again."},

    // Creative and design apps
    {"Adobe Media Cache",
     "Media cache files Premiere Pro, After Effects, and other Adobe apps create for imported "
     "footage. Safe to remove. They are rebuilt when you next open a project."},
    {"Adobe Camera Raw Cache",
     "Camera Raw's previews of raw photos you've opened. Safe to remove. Previews are rebuilt "
     "when needed; your photos and edits are not touched."},
    {"Adobe Diagnostic Logs",
     "Diagnostic and log files Adobe apps collected for troubleshooting. Safe to remove. Your "
     "Adobe apps, settings, and files are not touched."},
    {"Autodesk CER Cache",
     "Crash reports and web service data Autodesk apps saved. Safe to remove. Autodesk apps "
     "recreate what they need; your drawings are not touched."},
    {"Affinity Photo Cache", kAffinityText},
    {"Affinity Photo 2 Cache", kAffinityText},
    {"Affinity Designer Cache", kAffinityText},
    {"Affinity Designer 2 Cache", kAffinityText},
    {"Affinity Publisher Cache", kAffinityText},
    {"Affinity Publisher 2 Cache", kAffinityText},

    // Browsers
    {"Google Chrome",
     "Chrome's web page and GPU caches. Safe to remove. Chrome recreates them as you browse. "
     "Bookmarks, passwords, and history are not touched."},
    {"Google Chrome Canary",
     "Chrome Canary's web page and GPU caches. Safe to remove. Canary recreates them as you "
     "browse. Bookmarks, passwords, and history are not touched."},
    {"Chromium",
     "Chromium's web page and GPU caches. Safe to remove. Chromium recreates them as you "
     "browse. Bookmarks, passwords, and history are not touched."},
    {"Microsoft Edge",
     "Edge's web page and GPU caches. Safe to remove. Edge recreates them as you browse. "
     "Favorites, passwords, and history are not touched."},
    {"Brave Browser",
     "Brave's web page and GPU caches. Safe to remove. Brave recreates them as you browse. "
     "Bookmarks, passwords, and history are not touched."},
    {"Vivaldi",
     "Vivaldi's web page and GPU caches. Safe to remove. Vivaldi recreates them as you browse. "
     "Bookmarks, passwords, notes, and history are not touched."},
    {"Opera",
     "Opera's web page and GPU caches. Safe to remove. Opera recreates them as you browse. "
     "Bookmarks, passwords, and history are not touched."},
    {"Arc Browser",
     "Arc's web page and GPU caches. Safe to remove. Arc recreates them as you browse. Spaces, "
     "bookmarks, passwords, and history are not touched."},
    {"Chrome Recovery Dumps", kRecoveryDumpsText},
    {"Chrome Canary Recovery Dumps", kRecoveryDumpsText},
    {"Chromium Recovery Dumps", kRecoveryDumpsText},
    {"Edge Recovery Dumps", kRecoveryDumpsText},
    {"Brave Recovery Dumps", kRecoveryDumpsText},
    {"Vivaldi Recovery Dumps", kRecoveryDumpsText},
    {"Opera Recovery Dumps", kRecoveryDumpsText},
    {"Arc Recovery Dumps", kRecoveryDumpsText},

    // Other apps
    {"Slack",
     "Slack's web, GPU, and code caches. Safe to remove. Slack recreates them on the next "
     "launch. Your messages and files are not touched."},
    {"Discord",
     "Discord's web, GPU, and code caches. Safe to remove. Discord recreates them on the next "
     "launch. Messages, servers, and your account are not touched."},
    {"Microsoft Teams",
     "Teams' web, GPU, and code caches. Safe to remove. Teams recreates them on the next "
     "launch. Chats, meetings, and files are not touched."},
    {"Zoom", kZoomText},
    {"Zoom Cache", kZoomText},
    {"Spotify Cache", kSpotifyText},
    {"Spotify Persistent Cache", kSpotifyText},
    {"Spotify Storage", kSpotifyText},
    {"OneDrive Cache", kOneDriveText},
    {"OneDrive Logs", kOneDriveText},
    {"Dropbox Cache",
     "Dropbox's cache of recently changed and deleted files. Safe to remove. Dropbox empties it "
     "on its own over time; your synced files are not touched."},
    {"Google Updater Cache",
     "Installers Google's updater downloaded for Chrome and other Google apps. Safe to remove. "
     "The updater fetches what the next update needs."},
    {"Mail Downloads", kMailDownloadsText},
    {"Mail Downloads (Legacy)", kMailDownloadsText},

    // Virtual machines and containers
    {"Claude Sandbox VM",
     "The virtual machine Claude Desktop uses to run code in a sandbox. Only remove it if you "
     "no longer use that feature; anything stored inside is lost."},
    {"Docker Desktop Disk Image",
     "Docker's virtual disk, holding every image, container, and volume you've built or pulled. "
     "Removing it is a full Docker reset: images are re-pulled and rebuilt, and any data in "
     "unbacked-up volumes is lost."},
    {"Vagrant Boxes",
     "Base box images Vagrant downloaded to create virtual machines. Only remove boxes you no "
     "longer use. Vagrant downloads a box again when needed."},
    {"VirtualBox VMs",
     "Your VirtualBox virtual machines with their disks and snapshots. Review each item. "
     "Removing a machine deletes everything inside it for good."},
    {"VMware Fusion VMs",
     "Your VMware Fusion virtual machines with their disks and snapshots. Review each item. "
     "Removing a machine deletes everything inside it for good."},
    {"Parallels Virtual Machines",
     "Your Parallels Desktop virtual machines with their disks and snapshots. Review each item. "
     "Removing a machine deletes everything inside it for good."},
    {"UTM Virtual Machines",
     "Your UTM virtual machines with their disks and settings. Review each item. Removing a "
     "machine deletes everything inside it for good."},
    {"OrbStack Data",
     "OrbStack's data disk, holding its Linux machines, containers, images, and volumes. Only "
     "remove it for a full OrbStack reset; its data is lost."},
    {"Lima VMs",
     "Linux virtual machines created by Lima, with their disks. Only remove machines you no "
     "longer use: everything stored inside them is lost."},
    {"Colima VMs",
     "The virtual machines Colima runs containers in. Only remove them if you no longer use "
     "Colima: containers, images, and volumes inside are lost."},
    {"Podman Machines",
     "The virtual machines Podman runs containers in. Only remove machines you no longer use: "
     "containers, images, and volumes inside are lost."},
    {"Rancher Desktop VM",
     "Rancher Desktop's virtual machine, holding its Kubernetes cluster, containers, and "
     "images. Only remove it if you no longer use Rancher Desktop."},
    {"Docker Build Cache",
     "Layers Docker saved from earlier image builds to make rebuilds faster. Safe to remove. "
     "Your images, containers and volumes are kept; the next build of each image is slower. On "
     "Windows the space stays inside Docker's virtual disk until that disk is compacted."},
    {"Unused Docker Images",
     "Docker images that no tag or container uses, left behind by rebuilds and pulls. Safe to "
     "remove. Your tagged images, containers, and volumes are kept."},

    // Leftovers of uninstalled apps
    {"Uninstalled App Data", kUninstalledAppDataText},
    {"Uninstalled App Data (Local)", kUninstalledAppDataText},
    {"Uninstalled App Data (Roaming)", kUninstalledAppDataText},
    {"Uninstalled Store App Data",
     "Data of Microsoft Store apps that are no longer installed. Review each item. Only remove "
     "entries for apps you no longer use."},
    {"Uninstalled App Caches",
     "Caches left behind by apps that appear to be uninstalled. Review each item. If an app is "
     "still in use, it rebuilds its cache on the next launch."},
    {"Uninstalled App Logs",
     "Log files left behind by apps that appear to be uninstalled. Review each item. Logs only "
     "help with troubleshooting."},
    {"Uninstalled App Storage",
     "Data left behind by apps that appear to be uninstalled. Review each item. It may hold "
     "documents or settings, so only remove entries for apps you no longer use."},
    {"Uninstalled App Containers",
     "Sandboxed containers of macOS apps that appear to be uninstalled. Review each item. Only "
     "remove entries for apps you no longer use."},
    {"Uninstalled App Saved State",
     "Window state macOS saved for apps that appear to be uninstalled. Review each item. It "
     "only restores open windows when an app relaunches."},

    // Caches of tools no longer installed
    {"Orphaned Ollama Models",
     "AI models downloaded for Ollama, but Ollama is no longer installed and has not been used for "
     "a month. Safe to delete, but large models take time and bandwidth to re-download. Models made "
     "with `ollama create` are not downloaded again. Your Ollama keys are not touched."},
    {"Orphaned Conda Packages",
     "Package archives conda downloaded, but conda is no longer installed and has not been used for "
     "a month. Safe to remove. Your environments and settings are not touched."},
    {"Orphaned Maven Repository",
     "Libraries and Maven versions downloaded earlier, but no Maven or project wrapper here runs "
     "Maven and it has not been used for a month. Safe to remove. Your `settings.xml` and its saved "
     "passwords are not touched."},
    {"Orphaned Go Module Cache",
     "Go modules and checksums downloaded earlier, but Go is no longer installed, no project here "
     "uses it, and it has not been used for a month. Safe to remove. Programs you installed in "
     "`go/bin` are not touched."},
    {"Orphaned Gradle Cache",
     "Gradle versions, JDKs and files Gradle downloaded, but no Gradle or project wrapper here runs "
     "Gradle and it has not been used for a month. Safe to remove. Your `gradle.properties` and init "
     "scripts are not touched."},
    {"Orphaned Windsurf Data",
     "Language servers downloaded for Windsurf and Codeium, but Windsurf is no longer installed and "
     "has not been used for a month. Safe to remove. Your settings, memories and chat history are "
     "not touched."},

    // Apple systems, devices and tools
    {"User Trash",
     "Files you've moved to the Trash in Finder. Emptying it frees the space permanently. Make "
     "sure nothing here still matters."},
    {"User Caches",
     "Caches apps keep in your macOS user Library. Safe to remove. Apps recreate them as "
     "needed; documents and settings are not touched."},
    {"User Logs",
     "Log files apps wrote to your macOS user Library. Safe to remove. They only help with "
     "troubleshooting; your apps and documents are not touched."},
    {"System Logs",
     "Log files macOS and its system services wrote. Safe to remove. macOS writes new logs as "
     "it runs. Requires administrator approval."},
    {"Photos Media Analysis Cache",
     "What Photos on macOS learned analyzing your library for faces and objects. Safe to "
     "remove. Photos rebuilds it; your photos are not touched."},
    {"macOS Installers",
     "macOS installer apps downloaded from the App Store. Safe to remove. You can download an "
     "installer again when you need one."},
    {"Homebrew Cache",
     "Homebrew's cache of downloaded packages. Safe to remove. Homebrew downloads them again "
     "when you install or upgrade."},
    {"CocoaPods Cache",
     "CocoaPods' cache of downloaded pods. Safe to remove. `pod install` downloads what each "
     "project needs; your projects are not touched."},
    {"Xcode Derived Data",
     "Xcode's build products and indexes for your projects. Safe to remove. Xcode rebuilds "
     "them; the next build is slower."},
    {"Xcode Archives",
     "App archives Xcode created when you exported or submitted builds. Review each item. "
     "Archives hold the symbols for reading crash reports."},
    {"Xcode iOS Device Support",
     "Debug symbols Xcode copied from each iPhone or iPad you've connected. Safe to remove. "
     "Xcode copies them again when you reconnect a device."},
    {"iOS Simulator Caches",
     "Caches of your iOS Simulator devices. Safe to remove. The simulators recreate them as "
     "needed; installed apps and simulator settings are not touched."},
    {"Simulator Runtimes",
     "Simulator runtimes Xcode downloaded. Safe to remove. Xcode downloads a runtime again when "
     "you need it; simulators using it stop until then."},
    {"Unavailable Simulators",
     "Simulator devices whose runtime is no longer installed, so Xcode can't run them. Safe to "
     "remove. Your projects are not touched."},
    {"Orphaned iOS Simulators",
     "Simulator devices left behind by an Xcode that is no longer installed. Safe to remove. "
     "Nothing on this machine can run them; your projects are not touched."},
    {"iOS Update Files",
     "Software updates Finder downloaded for your iPhone or iPad. Safe to remove. Finder "
     "downloads the update again when needed."},
    {"iPhone & iPad Backups",
     "Backups Finder made of your iPhone or iPad. Review each item. Only remove backups you no "
     "longer need: a removed backup can no longer restore your device."},
};

// Counts the rows of the grouped table and sizes the sorted copy from it, so both arrays hold the
// same number of entries.
constexpr size_t kNameCount = std::size(kCatalog);
// Pins the row count. Adding or removing a row fails the build until this number is changed to
// match.
static_assert(kNameCount == 170);

// True when every byte is printable ASCII, from 0x20 (space) through 0x7E ('~'). Tabs, newlines
// and any byte of 0x80 or above fail. With a signed char such a byte is negative and fails the
// first test; with an unsigned char it fails the second. Either way a UTF-8 curly quote or dash
// cannot slip in.
constexpr bool is_plain_ascii(std::string_view s) {
  // An empty view passes, because all_of over no bytes is true. It is the length bounds below that
  // reject empty names and texts.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}
// Checked for every row when the file compiles, so a bad entry stops the build and never reaches
// item_description.
static_assert(std::all_of(std::begin(kCatalog), std::end(kCatalog), [](const CatalogEntry& e) {
  // The bounds fit the table: "Code" has 4 characters and "Antigravity Browser Recordings" has 30,
  // the shortest and longest names allowed. A name of 31 characters fails the assertion, as does a
  // text shorter than 76 or longer than 289 characters.
  return e.name.size() >= 4 && e.name.size() <= 30 && e.text.size() >= 76 && e.text.size() <= 289 &&
         is_plain_ascii(e.name) && is_plain_ascii(e.text);
}));

// The entries sorted by name, built at compile time so a lookup is a binary search.
constexpr std::array<CatalogEntry, kNameCount> kByName = [] {
  // Starts as value-initialised rows of empty views. The copy below overwrites every one, because
  // both arrays hold kNameCount rows.
  std::array<CatalogEntry, kNameCount> sorted{};
  // kCatalog keeps its grouped order for reading; only this copy is reordered.
  std::copy(std::begin(kCatalog), std::end(kCatalog), sorted.begin());
  // std::sort works at compile time because it is constexpr from C++20. Comparing string_views
  // orders by byte value, so capitals come first: "Zoom" sorts before "macOS Installers", since
  // 'Z' is 0x5A and 'm' is 0x6D. The lower_bound in item_description must use this same ordering,
  // or the search can miss names that are present.
  std::sort(sorted.begin(), sorted.end(), [](const CatalogEntry& a, const CatalogEntry& b) { return a.name < b.name; });
  return sorted;
}();
// Equal names end up next to each other once sorted, so comparing neighbours finds any duplicate.
// With two rows of one name, the text a lookup returned would depend on where std::sort placed
// them, since it is not stable.
static_assert(std::adjacent_find(kByName.begin(), kByName.end(),
                                 [](const CatalogEntry& a, const CatalogEntry& b) { return a.name == b.name; }) ==
                  kByName.end(),
              "a name appears twice in the catalogue");

}  // namespace

// Returns the description for an exact, case-sensitive match of the name, or nullopt for any other
// text. With 170 rows the binary search needs about eight comparisons.
std::optional<std::string_view> item_description(std::string_view name) {
  // Finds the first row whose name is not less than the one asked for, using the same byte order
  // the sort used. The comparator takes the row first and the key second, which is the order
  // lower_bound passes them.
  auto it = std::lower_bound(kByName.begin(), kByName.end(), name,
                             [](const CatalogEntry& e, std::string_view n) { return e.name < n; });
  // lower_bound gives only the place where the name would go, so a miss still needs the equality
  // check. Asking for "Cod" lands on "Code" and returns nullopt, and a name beyond every row lands
  // at end. A name shorter than four characters, the empty one included, never matches, since
  // every stored name has at least four.
  if (it == kByName.end() || it->name != name) return std::nullopt;
  return it->text;
}

}  // namespace kelpa
