// Volume shadow copies: the id shape that alone reaches vssadmin, the listing's layout, and
// deletions one by one, against stand-ins of vssadmin in System32 (and, under Wine, its absence).
#include "clean/snapshot_deletion.h"
#include "scanners/outside/snapshot_listing.h"

#include <gtest/gtest.h>

#include "platform/host_platform.h"
#ifndef _WIN32
#include "clean/tool_fixture.h"
#endif

namespace kelpa {
namespace {

// The cases pin the shape: braces around 32 hex digits of either case plus exactly four dashes
// placed anywhere; five dashes, a 33rd digit or a missing 32nd, no braces, a non-hex letter, a
// quote, a space with an argument, an embedded NUL or an empty text each fail.
TEST(SnapshotId, OnlyABracedGuidShapePasses) {
  struct Case {
    std::string id;
    bool valid;
  } cases[] = {
      {"{3808876B-C176-4E48-B7AE-04046E6CC752}", true},
      {"{3808876b-c176-4e48-b7ae-04046e6cc752}", true},
      {"{3808876BC176-4E48-B7AE-04046E6CC7-52}", true},   // the dashes may stand anywhere
      {"{3808876B-C176-4E48-B7AE-04046E6-C752}", false},  // five dashes
      {"{3808876B-C176-4E48-B7AE-04046E6CC7521}", false},
      {"{3808876B-C176-4E48-B7AE-04046E6CC75}", false},
      {"3808876B-C176-4E48-B7AE-04046E6CC752", false},
      {"{3808876B-C176-4E48-B7AE-04046E6CC75G}", false},
      {"{3808876B-C176-4E48-B7AE-04046E6CC75\"}", false},
      {"{3808876B-C176-4E48-B7AE-04046E6CC7 /All}", false},
      {std::string("{3808876B-C176-4E48-B7AE-04046E6CC75\0}", 38), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_snapshot_id(c.id), c.valid) << c.id;
}

// Only lines carrying the label "Shadow Copy ID:" with a well-formed id count: the set ID line,
// the 3333 id whose last group is one digit short and the empty id line are skipped, leaving the
// 1111, 2222 and 4444 ids.
TEST(SnapshotListing, DatesCarryOverAndOtherLayoutsListNothing) {
  auto listed = parse_snapshot_listing(
      "Contents of shadow copy set ID: {aaaaaaaa-0000-0000-0000-000000000000}\r\n"
      "   Shadow Copy ID: {11111111-1111-1111-1111-111111111111}\r\n"
      "   Contained 2 shadow copies at creation time: 5/1/2026 9:00:00 AM\r\n"
      "      Shadow Copy ID: {22222222-2222-2222-2222-222222222222}\r\n"
      "      Shadow Copy ID: {33333333-3333-3333-3333-33333333333}\r\n"
      "      Shadow Copy ID: {44444444-4444-4444-4444-444444444444}\n"
      "      Shadow Copy ID:\n");
  ASSERT_EQ(listed.size(), 3u);
  // The first id comes before any creation-time line, so it has no date and its name is the bare
  // label.
  EXPECT_EQ(listed[0].date, "");
  EXPECT_EQ(listed[0].name, "Restore Point");
  EXPECT_EQ(listed[1].id, "{22222222-2222-2222-2222-222222222222}");
  // The date is all of the text after the creation-time label, time of day included, and the name
  // joins the label and that date with a separator.
  EXPECT_EQ(listed[1].date, "5/1/2026 9:00:00 AM");
  EXPECT_EQ(listed[1].name, "Restore Point \xE2\x80\x94 5/1/2026 9:00:00 AM");
  // The 4444 id, on a line ending in a bare newline, keeps the date set three lines above it.
  EXPECT_EQ(listed[2].name, listed[1].name);
  // The listing carries no sizes, so every entry starts at zero.
  for (const auto& s : listed) EXPECT_EQ(s.size, 0u);

  // Neither a translated layout nor the English label in lower case yields an entry.
  EXPECT_TRUE(parse_snapshot_listing("Inhalt der Schattenkopie: Erstellungszeit: 1.5.2026\n"
                                     "   Schattenkopie-ID: {22222222-2222-2222-2222-222222222222}\n"
                                     "   shadow copy id: {22222222-2222-2222-2222-222222222222}\n")
                  .empty());
}

#ifdef _WIN32
// Wine ships no vssadmin: the listing cannot run, which the page shows as needing an administrator.
TEST(SnapshotsOnThisHost, WithoutTheToolTheListingIsUnsupported) {
  platform::HostPlatform host;
  auto category = list_snapshots(host.platform());
  // A host that has vssadmin is skipped, since this test is only about its absence.
  if (category.supported) GTEST_SKIP() << "this Windows has vssadmin";
  EXPECT_TRUE(category.requires_admin);
  EXPECT_TRUE(category.items.empty());
}
#else

const std::string kVssadmin = "C:\\Windows\\System32\\vssadmin.exe";

TEST(ListSnapshots, RunsTheSystemToolAndReportsWhenItCannot) {
  testing::ToolFixture f;
  auto category = list_snapshots(f.platform);
  // Before any script exists at kVssadmin the listing cannot run and is reported as unsupported
  // and needing an administrator.
  EXPECT_FALSE(category.supported);
  EXPECT_TRUE(category.requires_admin);

  // The script exits 9 unless its first two arguments are "list shadows", so the item found below
  // also proves how the tool is invoked.
  f.stand_in(kVssadmin,
             "[ \"$1 $2\" = 'list shadows' ] || exit 9\n"
             "echo '   Contained 1 shadow copies at creation time: 5/1/2026'\n"
             "echo '      Shadow Copy ID: {22222222-2222-2222-2222-222222222222}'\n");
  category = list_snapshots(f.platform);
  EXPECT_TRUE(category.supported);
  EXPECT_FALSE(category.requires_admin);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].date, "5/1/2026");

  // Output that yields no entries but exits 0 still counts as supported, with an empty list.
  f.stand_in(kVssadmin, "printf '\\377\\376garbage\\n\\0\\0'\n");
  category = list_snapshots(f.platform);
  EXPECT_TRUE(category.supported);
  EXPECT_TRUE(category.items.empty());

  // A failing run with a permissions message is reported like a missing tool: unsupported and
  // needing an administrator.
  f.stand_in(kVssadmin, "echo 'Error: You don'\\''t have the correct permissions'\nexit 2\n");
  category = list_snapshots(f.platform);
  EXPECT_FALSE(category.supported);
  EXPECT_TRUE(category.requires_admin);
}

TEST(DeleteSnapshots, AnyBadIdStopsEverythingBeforeTheToolRuns) {
  testing::ToolFixture f;
  // The script appends its arguments to a .calls file beside itself, which later checks read to
  // see whether and how it ran.
  f.stand_in(kVssadmin, "echo \"$@\" >> \"$0.calls\"\n");
  // One bad id among good ones fails the whole call, and the absent .calls file shows the tool was
  // never started, not even for the valid first id.
  auto result = delete_snapshots(
      f.platform, {"{22222222-2222-2222-2222-222222222222}", "{22222222-2222-2222-2222-222222222222} /All"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Invalid snapshot id: {22222222-2222-2222-2222-222222222222} /All");
  EXPECT_FALSE(std::filesystem::exists(f.host(kVssadmin + ".calls")));

  // An empty list succeeds without running anything.
  auto empty = delete_snapshots(f.platform, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().success);
}

TEST(DeleteSnapshots, EachIdIsTriedAndFailuresCarryTheToolsTextOrAPlainOne) {
  testing::ToolFixture f;
  // $3 is the /Shadow= argument, as the first recorded call shows, so each id picks a branch: 1111
  // succeeds, 2222 writes to both streams and exits 2, 3333 writes only to stdout and exits 1,
  // 4444 exits 1 silently; the sleep branch is not reached by these ids.
  f.stand_in(kVssadmin,
             "echo \"$@\" >> \"$0.calls\"\n"
             "case \"$3\" in\n"
             "  *1111*) exit 0 ;;\n"
             "  *2222*) echo 'on stdout'; echo '  Error: access denied  ' >&2; exit 2 ;;\n"
             "  *3333*) echo '  only stdout  '; exit 1 ;;\n"
             "  *4444*) exit 1 ;;\n"
             "  *) exec sleep 600 ;;\n"
             "esac\n");
  auto result = delete_snapshots(f.platform,
                                 {"{11111111-1111-1111-1111-111111111111}", "{22222222-2222-2222-2222-222222222222}",
                                  "{33333333-3333-3333-3333-333333333333}", "{44444444-4444-4444-4444-444444444444}"});
  ASSERT_TRUE(result);
  const auto& r = result.value();
  // One success among four does not make the call a success; only the three failures are listed,
  // in the order their ids were given.
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.reclaimed_bytes, 0u);
  EXPECT_TRUE(r.untouched_paths.empty());
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].path, "snapshot://{22222222-2222-2222-2222-222222222222}");
  // With text on both streams the stderr text wins, trimmed of its spaces; with stdout only, that
  // is trimmed and used; with neither, a plain sentence carrying the exit code.
  EXPECT_EQ(r.errors[0].error, "Error: access denied");
  EXPECT_EQ(r.errors[1].error, "only stdout");
  EXPECT_EQ(r.errors[2].error, "vssadmin could not delete this restore point (exit code 1).");
  std::ifstream calls(f.host(kVssadmin + ".calls"));
  std::string first;
  std::getline(calls, first);
  // The first line of .calls is the 1111 call, showing the argument order: delete, shadows,
  // /Shadow=<id>, /Quiet.
  EXPECT_EQ(first, "delete shadows /Shadow={11111111-1111-1111-1111-111111111111} /Quiet");
}

#endif

}  // namespace
}  // namespace kelpa
