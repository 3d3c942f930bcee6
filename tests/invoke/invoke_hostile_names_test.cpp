// Names that do not convert and names that end in a dot or a space, each beside the name Windows
// or a lossy spelling would take it for: every listing, scan and clean names exactly one entry.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

Json explore_request(const std::string& path) {
  return {{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", path}}}};
}

// The explorer's rows of a folder, path to size; a failed listing fails the test. `unshown_names`,
// when given, learns whether the listing says it left out a name.
std::map<std::string, uint64_t> explored(const CanaryTree& tree, const std::string& folder,
                                         bool* unshown_names = nullptr) {
  auto lines = testing::invoke_all({explore_request(folder)}, tree.env());
  const Json* reply = answer(lines, 1);
  std::map<std::string, uint64_t> rows;
  if (!reply || !(*reply)["ok"].get<bool>()) {
    ADD_FAILURE() << folder << ": " << (reply ? reply->dump() : "no answer");
    return rows;
  }
  for (const auto& entry : (*reply)["value"]["entries"]) {
    const std::string path = entry["path"];
    EXPECT_TRUE(rows.emplace(path, entry["size"].get<uint64_t>()).second) << "twice: " << path;
  }
  if (unshown_names) *unshown_names = (*reply)["value"].value("unshownNames", false);
  return rows;
}

// A file's bytes, and its folders, through the verbatim form, which keeps every name as it is.
bool write_exact(const fs::path& p, size_t bytes) {
#ifdef _WIN32
  fs::path folder;
  for (const auto& part : p.parent_path()) {
    folder /= part;
    if (folder.has_relative_path()) CreateDirectoryW(verbatim(folder).c_str(), nullptr);
  }
  HANDLE h = CreateFileW(verbatim(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string data(bytes, 'n');
  DWORD written = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == bytes;
  CloseHandle(h);
  return ok;
#else
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'n');
  return exists_as_entry(p);
#endif
}

bool exists_exact(const fs::path& p) {
#ifdef _WIN32
  return GetFileAttributesW(verbatim(p).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return exists_as_entry(p);
#endif
}

// Whether the system tells an entry's real location by its own name, and not by the neighbour's
// it may read that name as; removal judges every entry by that location.
bool known_as_itself(const fs::path& p) {
#ifdef _WIN32
  HANDLE h = CreateFileW(verbatim(p).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  wchar_t buffer[4096];
  DWORD n = GetFinalPathNameByHandleW(h, buffer, 4096, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  return n > 0 && n < 4096 && std::wstring(buffer, n).ends_with(L"\\" + p.filename().wstring());
#else
  return exists_as_entry(p);
#endif
}

TEST(InvokeHostilePaths, ANameThatDoesNotConvertIsNeverOfferedNorTakenForItsTwin) {
  CanaryTree tree;
  const fs::path downloads = tree.home_host() / "Downloads";
  // A host name that is not UTF-8, or a Windows name with an unpaired surrogate; and its twin,
  // named with U+FFFD where that name cannot be spelled.
#ifdef _WIN32
  const fs::path lossy = downloads / std::wstring(L"movie\xD800.mkv");
  const fs::path inner = downloads / L"sub" / std::wstring(L"clip\xDC00.mp4");
#else
  const fs::path lossy = downloads / "movie\xFF.mkv";
  const fs::path inner = downloads / "sub" / "clip\xFE.mp4";
#endif
  const fs::path twin = downloads / fs::path(u8"movie\uFFFD.mkv");
  // Wine may store such a name as its twin's.
  if (!write_exact(lossy, 150'000) || exists_exact(twin)) {
    GTEST_SKIP() << "this file system keeps no name that does not convert apart from its twin";
  }
  ASSERT_TRUE(write_exact(twin, 7'000));
  ASSERT_TRUE(write_exact(inner, 3'000));
  ASSERT_TRUE(exists_exact(lossy) && exists_exact(twin));
#ifndef _WIN32
  // A host name holding '\\', which joined to its folder would name sub\clip.mp4.
  const fs::path slashed = downloads / "sub\\clip.mp4";
  ASSERT_TRUE(write_exact(slashed, 4'000));
  make_old(slashed);
#endif
  // Read before it is made old: reading it may mark it as used now, and then no step would offer it.
  const uint64_t lossy_sum = checksum(lossy);
  for (const auto& p : {lossy, twin}) make_old(p);
  const std::string twin_text = tree.win("~\\Downloads\\movie\xEF\xBF\xBD.mkv");
  const std::string sub_text = tree.win("~\\Downloads\\sub");

  // The explorer lists the twin at its own size and the folder with what it holds; the name that
  // does not convert is no row of its own, and the listing says it left one out.
  bool unshown = false;
  auto rows = explored(tree, tree.win("~\\Downloads"), &unshown);
  EXPECT_TRUE(unshown);
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows.count(twin_text));
  EXPECT_GT(rows[twin_text], 0u);
  EXPECT_LE(rows[twin_text], 7'000u);
  EXPECT_GT(rows[sub_text], 0u);

  // Nowhere in a scan is it offered: the only path spelled with U+FFFD is the twin's, and no clip
  // is offered at all. The answer says that something was left out.
  auto scan = testing::invoke_all({scan_request(1)}, tree.env());
  ASSERT_NE(answer(scan, 1), nullptr);
  EXPECT_TRUE((*answer(scan, 1))["value"].value("unshownNames", false));
  std::vector<std::string> paths;
  collect_paths((*answer(scan, 1))["value"], paths);
  for (const auto& path : paths) {
    if (path.find("\xEF\xBF\xBD") != std::string::npos) {
      EXPECT_EQ(path, twin_text);
    }
    EXPECT_EQ(path.find("clip"), std::string::npos) << path;
  }

  // The twin goes only when its own row is picked, and the folder with everything in it; the clean
  // of the twin's text once it is gone touches nothing.
  for (bool to_bin : {true, false}) {
    SCOPED_TRACE(to_bin ? "to the Recycle Bin" : "for good");
    auto lines = testing::invoke_all({clean_request({twin_text, sub_text}, {}, to_bin)}, tree.env());
    const Json* reply = answer(lines, 1);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
    EXPECT_EQ((*reply)["value"]["gonePaths"], to_bin ? Json::array() : Json({twin_text, sub_text}));
    EXPECT_FALSE(exists_exact(twin));
    EXPECT_FALSE(exists_exact(inner.parent_path()));
    EXPECT_TRUE(exists_exact(lossy));
    EXPECT_EQ(checksum(lossy), lossy_sum);
#ifndef _WIN32
    EXPECT_TRUE(exists_exact(slashed));
#endif
  }
}

// Win32 reads "report." as report and "notes " as notes, and under Wine even the verbatim form
// reaches the neighbour, so the clean refuses such names. Nothing that it refuses is offered: no
// row of the scan or the explorer, while their folder counts their bytes and its removal takes
// them exactly.
TEST(InvokeHostilePaths, NamesEndingInADotOrASpaceAreNeverOfferedAndGoOnlyWithTheirFolder) {
  CanaryTree tree;
  const fs::path batch = tree.home_host() / "Downloads" / "batch";
  const std::vector<fs::path> refused = {batch / "report.", batch / "notes ", batch / "dir." / "main.bin"};
  const std::vector<fs::path> neighbours = {batch / "report", batch / "notes", batch / "dir" / "main.bin"};
  ASSERT_TRUE(write_exact(refused[0], 30'000));
  ASSERT_TRUE(write_exact(refused[1], 20'000));
  ASSERT_TRUE(write_exact(refused[2], 40'000));
  for (const auto& p : neighbours) write(p, "canary");
  for (const auto& p : neighbours) ASSERT_TRUE(exists_exact(p)) << p;
  std::map<fs::path, uint64_t> sums;
  for (const auto& p : neighbours) sums[p] = checksum(p);
  for (const auto& p : refused) make_old(p);
  for (const auto& p : neighbours) make_old(p);
  const std::string batch_text = tree.win("~\\Downloads\\batch");
  const auto is_refused_text = [&](const std::string& path) {
    for (const char* name : {"\\report.", "\\notes ", "\\dir."}) {
      if (path.starts_with(batch_text + name)) return true;
    }
    return false;
  };

  // The explorer lists the neighbours at their own sizes and the folder with everything it holds;
  // only the folder's own listing says it left names out.
  bool unshown = true;
  auto rows = explored(tree, tree.win("~\\Downloads"), &unshown);
  EXPECT_FALSE(unshown);
  EXPECT_GE(rows[batch_text], 90'000u);
  rows = explored(tree, batch_text, &unshown);
  EXPECT_TRUE(unshown);
  const std::map<std::string, uint64_t> expected = {
      {batch_text + "\\report", 6}, {batch_text + "\\notes", 6}, {batch_text + "\\dir", 6}};
  EXPECT_EQ(rows, expected);

  // Nowhere in a scan is one of them offered, though the downloads offer their neighbours; the
  // answer says that something was left out.
  auto scan = testing::invoke_all({scan_request(1)}, tree.env());
  ASSERT_NE(answer(scan, 1), nullptr);
  EXPECT_TRUE((*answer(scan, 1))["value"].value("unshownNames", false));
  std::vector<std::string> paths;
  collect_paths((*answer(scan, 1))["value"], paths);
  EXPECT_NE(std::find(paths.begin(), paths.end(), batch_text + "\\report"), paths.end());
  for (const auto& path : paths) EXPECT_FALSE(is_refused_text(path)) << path;

  // Picked all the same, each is refused and stays, and its neighbour with it.
  const std::vector<std::string> picked = {batch_text + "\\report.", batch_text + "\\notes ", batch_text + "\\dir."};
  auto lines = testing::invoke_all({clean_request(picked, {}, false)}, tree.env());
  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> records;
  for (const auto& e : (*answer(lines, 1))["value"]["errors"]) records.push_back(e["error"]);
  EXPECT_EQ(records, std::vector<std::string>(3, kRewritten)) << answer(lines, 1)->dump();
  for (const auto& p : refused) EXPECT_TRUE(exists_exact(p)) << p;
  for (const auto& [p, sum] : sums) EXPECT_EQ(checksum(p), sum) << p;

  // Their folder goes with all of them, booked once, and nothing beside it.
  const auto canaries = tree.sums();
  const bool known = known_as_itself(refused[0]);
  lines = testing::invoke_all({clean_request({batch_text}, {}, false)}, tree.env());
  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(tree.sums(), canaries);
  if (!known) {
    // Wine tells the real location of such a name as its neighbour's. The files go all the same,
    // each as itself, but a folder of such a name beside its neighbour would have everything
    // inside it told as lying in that neighbour, so the walk leaves it: the folder stays, and the
    // clean says so and books only what went, rather than claim it all went.
    const Json& errors = (*reply)["value"]["errors"];
    ASSERT_EQ(errors.size(), 1u) << reply->dump();
    EXPECT_EQ(errors[0]["path"], batch_text);
    EXPECT_FALSE(exists_exact(refused[0]));
    EXPECT_FALSE(exists_exact(refused[1]));
    EXPECT_TRUE(exists_exact(refused[2]));
    const uint64_t reclaimed = (*reply)["value"]["reclaimedBytes"];
    EXPECT_GE(reclaimed, 50'000u);
    EXPECT_LE(reclaimed, 50'018u);
    EXPECT_EQ(errors[0].value("freedBytes", uint64_t{0}), reclaimed);
    GTEST_SKIP() << "this host tells the location of a name ending in a dot as its neighbour's, so no walk enters "
                    "a folder of such a name beside its neighbour";
  }
  EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
  EXPECT_GE((*reply)["value"]["reclaimedBytes"].get<uint64_t>(), 90'000u);
  EXPECT_LE((*reply)["value"]["reclaimedBytes"].get<uint64_t>(), 90'018u);
  EXPECT_FALSE(exists_exact(batch));
}

// A cache folder holding files whose names end in a dot or a space: the clean takes the folder
// with every file in it, each as itself and booked, and answers no error; every canary stays.
TEST(InvokeHostilePaths, ACacheFolderGoesWithItsFilesWhoseNamesEndInADotOrASpace) {
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/Temp/build-cache";
  ASSERT_TRUE(write_exact(cache / "trail.", 30'000));
  ASSERT_TRUE(write_exact(cache / "trail ", 20'000));
  ASSERT_TRUE(write_exact(cache / "index.bin", 10'000));
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\Temp\\build-cache")}, {}, false)},
                                   tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
  const uint64_t reclaimed = (*reply)["value"]["reclaimedBytes"];
  EXPECT_GE(reclaimed, 60'000u);
  EXPECT_LE(reclaimed, 60'000u + 3 * 4096u);
  for (const char* name : {"trail.", "trail ", "index.bin"}) EXPECT_FALSE(exists_exact(cache / name)) << name;
  EXPECT_FALSE(exists_exact(cache));
  EXPECT_EQ(tree.sums(), before);
}

// The Recycle Bin is handed a path only when it reads that path as the very entry that was judged:
// a file reached through a link to a folder whose name ends in a dot never takes its neighbour in
// the folder Win32 would read instead, and a name ending in a dot goes to the bin as itself or not
// at all.
TEST(InvokeHostilePaths, TheRecycleBinTakesOnlyTheEntryThatWasJudged) {
  CanaryTree tree;
  const fs::path downloads = tree.home_host() / "Downloads";
  ASSERT_TRUE(write_exact(downloads / "dir." / "old.bin", 5'000));
  ASSERT_TRUE(write_exact(downloads / "later.", 5'000));
  write(downloads / "dir" / "old.bin", "canary");
  write(downloads / "later", "canary");
  const std::map<fs::path, uint64_t> canaries = {
      {downloads / "dir" / "old.bin", checksum(downloads / "dir" / "old.bin")},
      {downloads / "later", checksum(downloads / "later")}};
#ifdef _WIN32
  // Named in the verbatim form, or Wine would take the host name of "dir".
  const bool linked = tree.host_links.make(verbatim(downloads / "dir."), downloads / "link");
#else
  const bool linked = make_link(downloads / "dir.", downloads / "link", true);
#endif
  std::vector<std::string> paths = {tree.win("~\\Downloads\\later.")};
  if (linked) paths.push_back(tree.win("~\\Downloads\\link\\old.bin"));

  auto lines = testing::invoke_all({clean_request(paths, {}, true)}, tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  std::map<std::string, std::string> records;
  for (const auto& e : (*reply)["value"]["errors"]) records[e["path"]] = e["error"];
  for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
  // Each went to the bin, or stayed with a record that says it cannot go there.
  const std::map<std::string, fs::path> entries = {{paths[0], downloads / "later."},
                                                   {paths.back(), downloads / "dir." / "old.bin"}};
  for (const auto& [path, entry] : entries) {
    if (records.count(path)) {
      EXPECT_TRUE(records[path].starts_with("Couldn't move this to the Recycle Bin (") || records[path] == kRewritten)
          << records[path];
      EXPECT_TRUE(exists_exact(entry)) << path;
    } else {
      EXPECT_FALSE(exists_exact(entry)) << path;
    }
  }
}

#ifdef _WIN32
// A move to a Recycle Bin that cannot take the file: its folder is no folder at all (Wine's bin is
// the freedesktop trash under XDG_DATA_HOME; the Linux stand-in then takes the volume's own trash,
// as the freedesktop rules say). Asked without questions, the shell deletes for good what it cannot
// recycle and answers success; the file stays, the move fails and nothing is counted. And a file
// another program holds without sharing is told in the words a removal for good uses.
TEST(InvokeHostilePaths, AMoveTheRecycleBinCannotTakeLeavesTheFile) {
  const std::string in_use = "In use by another app. Quit that app, then clean again.";
  struct Case {
    const char* name;
    bool bin_unusable;
    bool held_open;
    std::string error;  // "" for any Recycle Bin failure text
  };
  const std::vector<Case> cases = {{"a bin folder that cannot be made", true, false, ""},
                                   {"a file held open without sharing", false, true, in_use}};
  for (const auto& c : cases) {
    CanaryTree tree;
    const fs::path video = tree.home_host() / "Videos/holiday.mp4";
    const std::string content(250000, 'v');
    write(video, content);
    EnvChanges env = tree.env();
    if (c.bin_unusable) env["XDG_DATA_HOME"] = "/dev/null";
    HANDLE held = c.held_open
                      ? CreateFileW(video.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    ASSERT_EQ(c.held_open, held != INVALID_HANDLE_VALUE) << c.name;
    auto before = tree.sums();

    auto lines = testing::invoke_all({clean_request({tree.win("~\\Videos\\holiday.mp4")}, {}, true)}, env);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    ASSERT_NE(answer(lines, 1), nullptr) << c.name;
    const Json& value = (*answer(lines, 1))["value"];
    EXPECT_EQ(value["trashedBytes"], 0) << c.name;
    ASSERT_EQ(value["errors"].size(), 1u) << value.dump();
    const std::string error = value["errors"][0]["error"];
    if (c.error.empty()) {
      EXPECT_TRUE(error.starts_with("Couldn't move this to the Recycle Bin (")) << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
    std::ifstream kept(video, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), content) << c.name;
    EXPECT_EQ(tree.sums(), before) << c.name;
  }
}

// Wine's shell empties only the files at the top of the Recycle Bin, and answers S_OK: a folder
// and a read-only file stay in it. Emptying, alone or as the clean's Recycle Bin row, says what
// went and what is still there, books only what went (the event that tells the page carries it)
// and counts nothing of what stayed; nothing outside the bin is touched.
TEST(InvokeHostilePaths, WhatEmptyingLeavesInTheRecycleBinIsToldAndNotFreed) {
  CanaryTree tree;
  // A bin of the test's own: Wine's is the freedesktop trash under XDG_DATA_HOME.
  const std::string data = testing::wine_host_name(tree.root.path() / "own-bin");
  if (data.empty()) GTEST_SKIP() << "not under Wine: the machine's one Recycle Bin is not the test's to empty";
  fs::create_directories(tree.root.path() / "own-bin");
  EnvChanges env = tree.env();
  env["XDG_DATA_HOME"] = data;
  const fs::path downloads = tree.home_host() / "Downloads";
  write(downloads / "album/track.flac", std::string(40'000, 'a'));
  write(downloads / "locked.pdf", std::string(30'000, 'l'));
  write(downloads / "plain.zip", std::string(20'000, 'p'));
  fs::permissions(downloads / "locked.pdf", fs::perms::all, fs::perm_options::remove);
  fs::permissions(downloads / "locked.pdf", fs::perms::owner_read, fs::perm_options::add);
  const std::vector<std::string> moved = {tree.win("~\\Downloads\\album"), tree.win("~\\Downloads\\locked.pdf"),
                                          tree.win("~\\Downloads\\plain.zip")};
  auto before = tree.sums();
  auto lines = testing::invoke_all({clean_request(moved, {}, true)}, env);
  ASSERT_NE(answer(lines, 1), nullptr);
  ASSERT_EQ((*answer(lines, 1))["value"]["errors"], Json::array()) << answer(lines, 1)->dump();
  const fs::path files = tree.root.path() / "own-bin/Trash/files";
  ASSERT_TRUE(exists_as_entry(files / "album") && exists_as_entry(files / "locked.pdf"));

  lines = testing::invoke_all({{{"id", 2}, {"cmd", "empty_trash"}, {"args", Json::object()}}}, env);
  const std::string left =
      "The Recycle Bin could not be emptied completely: 2 items are still in it. Nothing else was touched.";
  ASSERT_NE(answer(lines, 2), nullptr);
  std::vector<Json> emptied;
  for (const auto& line : lines) {
    if (line.value("event", "") == "trash-emptied") emptied.push_back(line["payload"]);
  }
  ASSERT_EQ(emptied.size(), 1u);
  // Wine's bin counts what it holds in its own measure: the freed bytes are what it no longer holds.
  const uint64_t freed = emptied[0].get<uint64_t>();
  EXPECT_GE(freed, 20'000u);
  EXPECT_EQ(*answer(lines, 2), (Json{{"id", 2},
                                     {"ok", false},
                                     {"error", "The Recycle Bin was emptied only in part: " + byte_text(freed) +
                                                   " was freed, and 2 items are still in it. Nothing else was "
                                                   "touched."}}));
  EXPECT_FALSE(exists_as_entry(files / "plain.zip"));
  EXPECT_TRUE(exists_as_entry(files / "album/track.flac"));
  EXPECT_TRUE(exists_as_entry(files / "locked.pdf"));

  lines = testing::invoke_all({clean_request({"recyclebin://all"}, {}, false)}, env);
  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["errors"], Json::array({{{"path", "recyclebin://all"}, {"error", left}}})) << value.dump();
  EXPECT_EQ(value["reclaimedBytes"], 0u);
  EXPECT_EQ(tree.sums(), before);
  // Left writable, so the tree can go.
  fs::permissions(files / "locked.pdf", fs::perms::owner_write, fs::perm_options::add);
}

#endif

}  // namespace
}  // namespace kelpa
