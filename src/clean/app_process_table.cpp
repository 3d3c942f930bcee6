/*
 * Pairs each item display name with the normalised names of the processes that show its app
 * running, in one constant table. A row holds up to four display names and ten process names, with
 * empty texts padding the rest, so a lookup of an empty text would meet most rows. One process
 * name can back several rows: "claude" stands behind "Claude Desktop" and both Claude Code rows.
 * The JetBrains row fills all ten process slots and the Antigravity row all four display slots, so
 * either needs a wider array to grow.
 */
#include "clean/app_process_table.h"

namespace kelpa {
namespace {

// In lookup order: the first row that lists a name decides.
constexpr AppProcesses kTable[] = {
    {{"Cursor"}, {"cursor"}},
    {{"Code"}, {"code"}},
    {{"Code - Insiders"}, {"codeinsiders"}},
    {{"VSCodium"}, {"vscodium"}},
    {{"Windsurf"}, {"windsurf"}},
    {{"Antigravity", "Antigravity IDE", "Antigravity Browser Recordings", "Antigravity Backup Recordings"},
     {"antigravity"}},
    {{"Trae", "Trae CN"}, {"trae"}},
    {{"Kiro"}, {"kiro"}},
    {{"Sublime Text"}, {"sublimetext"}},
    {{"JetBrains IDE Caches"},
     {"idea64", "pycharm64", "webstorm64", "phpstorm64", "clion64", "goland64", "rider64", "rubymine64", "datagrip64",
      "studio64"}},
    {{"Zed Editor Cache"}, {"zed"}},
    {{"Claude Desktop"}, {"claude"}},
    {{"ChatGPT Helper Cache", "ChatGPT Atlas", "ChatGPT Desktop"}, {"chatgpt"}},
    {{"Perplexity Comet"}, {"comet"}},
    {{"Wispr Flow"}, {"wisprflow"}},
    {{"Warp Terminal", "Warp Terminal Cache"}, {"warp"}},
    {{"Microsoft Copilot"}, {"copilot"}},
    {{"Ollama App Cache", "Ollama Models"}, {"ollama"}},
    {{"Claude Code Debug Logs", "Claude Code Telemetry Queue"}, {"claude"}},
    {{"Codex Cache"}, {"codex"}},
    {{"LM Studio"}, {"lmstudio"}},
    {{"Adobe Media Cache", "Adobe Diagnostic Logs", "Adobe Camera Raw Cache"},
     {"photoshop", "illustrator", "afterfx", "adobepremierepro", "acrobat", "bridge", "mediaencoder"}},
    {{"Autodesk CER Cache"}, {"maya", "3dsmax", "autocad", "revit"}},
    {{"Affinity Designer 2 Cache"}, {"affinitydesigner2"}},
    {{"Affinity Photo 2 Cache"}, {"affinityphoto2"}},
    {{"Affinity Publisher 2 Cache"}, {"affinitypublisher2"}},
    {{"Affinity Designer Cache"}, {"affinitydesigner"}},
    {{"Affinity Photo Cache"}, {"affinityphoto"}},
    {{"Affinity Publisher Cache"}, {"affinitypublisher"}},
    {{"Google Chrome", "Google Chrome Canary"}, {"chrome"}},
    {{"Chromium"}, {"chromium"}},
    {{"Microsoft Edge"}, {"msedge"}},
    {{"Brave Browser"}, {"brave"}},
    {{"Vivaldi"}, {"vivaldi"}},
    {{"Opera"}, {"opera"}},
    {{"Arc Browser"}, {"arc"}},
    {{"Slack"}, {"slack"}},
    {{"Discord"}, {"discord"}},
    {{"Microsoft Teams"}, {"teams", "msteams"}},
    {{"Spotify Cache", "Spotify Persistent Cache", "Spotify Storage"}, {"spotify"}},
    {{"Zoom Cache", "Zoom"}, {"zoom"}},
    {{"OneDrive Cache", "OneDrive Logs"}, {"onedrive"}},
    {{"Dropbox Cache"}, {"dropbox"}},
    {{"VirtualBox VMs"}, {"virtualbox", "virtualboxvm"}},
    {{"Jan Models"}, {"jandesktop", "jan"}},
};

}  // namespace

// Returns a span over the static table itself, so it stays valid for the whole run and shows rows
// in table order, with nothing copied.
std::span<const AppProcesses> app_process_table() { return kTable; }

}  // namespace kelpa
