/*
 * Checks each sort in scan/orderings by running it on small lists and comparing the resulting
 * order with a list of tags. The local structs carry only the fields an ordering reads, plus a
 * tag, and tags_of turns any sorted list into strings in its new order. Size orderings are largest
 * first and keep found order on ties. Path orderings treat spellings of one path as equal. Text
 * orderings compare unsigned bytes, and startup names ignore case through Unicode.
 */
#include "scan/orderings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelpa {
namespace {

using Tags = std::vector<std::string>;

// Small stand-ins for the records of later subsystems, with only the fields the orderings read
// plus a tag that shows where each element went.
struct Candidate {
  std::string path;
  std::string label;
  std::string display;
  std::string tag;
};
struct Group {
  uint64_t reclaimable;
  std::string tag;
};
struct Startup {
  std::string name;
};
struct Version {
  std::vector<uint32_t> parts;
  std::string path;
};
struct CacheRow {
  std::string n;
  uint64_t s;
};

// Projects each element through field in list order, so an ordering of any record type can be
// compared as a plain vector of strings.
template <class T, class Field>
Tags tags_of(const std::vector<T>& list, Field field) {
  Tags out;
  for (const T& item : list) out.push_back(field(item));
  return out;
}

// Only the top bit is set, so any comparison that read sizes as signed would put this below zero;
// with UINT64_MAX and 0 the sizes span the whole unsigned range.
constexpr uint64_t kHuge = uint64_t{1} << 63;

// (tag, size) in found order; equal sizes "a" and "c" must keep that order.
const std::vector<std::pair<std::string, uint64_t>> kSizes = {{"a", 5},     {"b", 9},          {"c", 5},
                                                              {"d", kHuge}, {"e", UINT64_MAX}, {"f", 0}};
// UINT64_MAX, then 2^63, then 9, then the two 5s with a before c as found, then 0.
const Tags kLargestFirst = {"e", "d", "b", "a", "c", "f"};

TEST(Orderings, SizeOrderingsAreLargestFirstAndStable) {
  std::vector<SubItem> sub_items;
  std::vector<ScanItem> items;
  std::vector<FileEntry> files;
  std::vector<Group> groups;
  std::vector<CacheRow> rows;
  for (const auto& [tag, size] : kSizes) {
    // Designated initializers leave every other field at its default, so only size can decide the
    // order.
    sub_items.push_back({.name = tag, .size = size});
    items.push_back({.category_name = tag, .size = size});
    files.push_back({.name = tag, .size = size});
    groups.push_back({size, tag});
    rows.push_back({tag, size});
  }
  sort_sub_items_by_size(sub_items);
  sort_items_by_size(items);
  sort_files_by_size(files);
  sort_by_size_field(groups);
  sort_prescan_entries(rows);
  EXPECT_EQ(tags_of(sub_items, [](const SubItem& s) { return s.name; }), kLargestFirst);
  EXPECT_EQ(tags_of(items, [](const ScanItem& i) { return i.category_name; }), kLargestFirst);
  EXPECT_EQ(tags_of(files, [](const FileEntry& f) { return f.name; }), kLargestFirst);
  EXPECT_EQ(tags_of(groups, [](const Group& g) { return g.tag; }), kLargestFirst);
  EXPECT_EQ(tags_of(rows, [](const CacheRow& r) { return r.n; }), kLargestFirst);
}

// Long lists with many equal keys: an unstable sort keeps short lists in order by chance only.
TEST(Orderings, LongListsWithEqualKeysKeepTheirFoundOrder) {
  std::vector<SubItem> rows;
  // i % 3 gives sizes 2, 1 and 0 about 67 times each; within each size a stable sort leaves the
  // names counting upward.
  for (int i = 0; i < 200; ++i) rows.push_back({.name = std::to_string(i), .size = uint64_t(i % 3)});
  sort_sub_items_by_size(rows);
  EXPECT_EQ(rows.front().size, 2u);
  EXPECT_EQ(rows.back().size, 0u);
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1].size == rows[i].size) {
      EXPECT_LT(std::stoi(rows[i - 1].name), std::stoi(rows[i].name));
    }
  }

  // Three spellings of one path among copies of a path that sorts before it ("A" before "a").
  const char* spellings[] = {"C:\\a\\b", "c:/a//b/", "C:\\a\\.\\b", "C:\\A"};
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) paths.push_back(spellings[(i * 7) % 4]);
  // (i * 7) % 4 cycles through indexes 0, 3, 2, 1, so the spellings interleave 50 times each.
  // Expected is every "C:\A" in found order, then the other three still interleaved, because they
  // name one path and tie.
  std::vector<std::string> expected;
  std::copy_if(paths.begin(), paths.end(), std::back_inserter(expected), [](auto& p) { return p == "C:\\A"; });
  std::copy_if(paths.begin(), paths.end(), std::back_inserter(expected), [](auto& p) { return p != "C:\\A"; });
  sort_paths(paths);
  EXPECT_EQ(paths, expected);
}

TEST(Orderings, EmptyAndSingleListsComeBackUnchanged) {
  std::vector<SubItem> none;
  sort_sub_items_by_size(none);
  sort_leftover_sub_items(none);
  EXPECT_TRUE(none.empty());
  std::vector<std::string> one = {"c:/x/"};
  sort_paths(one);
  sort_strings(one);
  EXPECT_EQ(one, Tags{"c:/x/"});
}

TEST(Orderings, LeftoverRowsPutConfirmedFirst) {
  struct Case {
    std::vector<SubItem> rows;
    Tags order;
  };
  // Rows with confidence exactly "confirmed" come first; each group is ordered largest first, and
  // "Confirmed" or no confidence falls in with the rest.
  const Case cases[] = {
      {{{.name = "r5", .size = 5'000'000, .confidence = "review"},
        {.name = "c2", .size = 2'000'000, .confidence = "confirmed"},
        {.name = "r9", .size = 9'000'000, .confidence = "review"}},
       {"c2", "r9", "r5"}},
      // Only the exact text counts; the others are ordered by size among themselves.
      {{{.name = "C", .size = 9, .confidence = "Confirmed"},
        {.name = "none", .size = 7},
        {.name = "c1", .size = 1, .confidence = "confirmed"},
        {.name = "c3", .size = 3, .confidence = "confirmed"},
        {.name = "none2", .size = 7}},
       {"c3", "c1", "C", "none", "none2"}},
  };
  // Taken by value because cases is const and the sort works in place.
  for (auto c : cases) {
    sort_leftover_sub_items(c.rows);
    EXPECT_EQ(tags_of(c.rows, [](const SubItem& s) { return s.name; }), c.order);
  }
}

TEST(Orderings, StringsInTextOrder) {
  struct Case {
    Tags in;
    Tags out;
  };
  // Plain byte order: capitals before lower case, a prefix before its longer string, a space
  // (0x20) before a backslash (0x5C), and duplicates kept.
  const Case cases[] = {
      {{"Downloads", "Desktop", "Documents"}, {"Desktop", "Documents", "Downloads"}},
      {{"alpha", "Zeta"}, {"Zeta", "alpha"}},
      {{"abc", "ab"}, {"ab", "abc"}},
      {{"a\\b", "a b"}, {"a b", "a\\b"}},
      // Bytes above 0x7F are unsigned: "é" comes after every ASCII letter.
      {{"\xC3\xA9t\xC3\xA9", "zoo"}, {"zoo", "\xC3\xA9t\xC3\xA9"}},
      {{"refs/b", "refs/a", "refs/b"}, {"refs/a", "refs/b", "refs/b"}},
  };
  for (auto c : cases) {
    sort_strings(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(Orderings, PathsInPathOrder) {
  struct Case {
    Tags in;
    Tags out;
  };
  // Order goes name by name, so a parent comes before its child and "a" before "a b". Drive case,
  // separators, "." and trailing separators leave a tie in found order. The case of a name still
  // ranks, putting Target before target.
  const Case cases[] = {
      {{"C:\\Users\\a b", "C:\\Users\\a\\b"}, {"C:\\Users\\a\\b", "C:\\Users\\a b"}},
      {{"C:\\x\\y", "C:\\x"}, {"C:\\x", "C:\\x\\y"}},
      {{"D:\\a", "C:\\z"}, {"C:\\z", "D:\\a"}},
      // Equal spellings of one path keep their order and end up side by side.
      {{"c:/x/", "C:\\x"}, {"c:/x/", "C:\\x"}},
      {{"C:\\x", "c:/x/"}, {"C:\\x", "c:/x/"}},
      {{"C:\\b", "C:\\a", "C:\\b\\"}, {"C:\\a", "C:\\b", "C:\\b\\"}},
      {{"C:\\p\\target", "C:\\p\\Target", "C:\\p\\.\\target"}, {"C:\\p\\Target", "C:\\p\\target", "C:\\p\\.\\target"}},
  };
  for (auto c : cases) {
    sort_paths(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(Orderings, DuplicateCandidates) {
  std::vector<Candidate> by_path = {
      {"D:\\models\\a", "", "", "d"},
      {"C:\\Users\\me\\x", "", "", "c1"},
      {"c:/users/me/x", "", "", "lower"},
      {"C:/Users/me/x/", "", "", "c2"},
  };
  // c1 and c2 differ only by separators and a trailing one, so they tie and keep found order;
  // "lower" differs in name case and follows them.
  sort_duplicate_files_by_path(by_path);
  EXPECT_EQ(tags_of(by_path, [](const Candidate& c) { return c.tag; }), (Tags{"c1", "c2", "lower", "d"}));

  std::vector<Candidate> copies = {
      {"", "Ollama", "llama3", "o"},          {"", "Downloads", "model.gguf", "d2"},
      {"", "Hugging Face", "org/model", "h"}, {"", "Downloads", "Model.gguf", "d1"},
      {"", "Downloads", "model.gguf", "d3"},
  };
  // Ordered by label, then by display in byte order: Model.gguf before model.gguf, and the two
  // equal Downloads copies keep found order.
  sort_duplicate_copies(copies);
  EXPECT_EQ(tags_of(copies, [](const Candidate& c) { return c.tag; }), (Tags{"d1", "d2", "d3", "h", "o"}));
}

TEST(Orderings, VersionsOldestFirst) {
  const std::string dir = "C:\\Users\\me\\.local\\share\\claude\\versions\\";
  std::vector<Version> versions = {
      {{2, 0, 1}, dir + "2.0.1.exe"}, {{1, 10}, dir + "1.10"},    {{1, 4294967295u}, dir + "1.4294967295"},
      {{2, 0, 1}, dir + "2.0.1"},     {{1, 2, 0}, dir + "1.2.0"}, {{1, 9}, dir + "1.9"},
      {{1, 2}, dir + "1.2"},
  };
  // Parts compare as numbers, so 1.9 precedes 1.10 and the largest uint32 part sorts last among
  // 1.x. A shorter prefix such as 1.2 precedes 1.2.0. The two 2.0.1 entries end ordered by path,
  // not in found order.
  sort_versions(versions);
  EXPECT_EQ(tags_of(versions, [&](const Version& v) { return v.path.substr(dir.size()); }),
            (Tags{"1.2", "1.2.0", "1.9", "1.10", "1.4294967295", "2.0.1", "2.0.1.exe"}));
}

TEST(Orderings, StartupNamesIgnoreCaseThroughUnicode) {
  struct Case {
    Tags in;
    Tags out;
  };
  // Names equal apart from case, such as steam, Steam and STEAM or ÅSA and åsa, keep their found
  // order.
  const Case cases[] = {
      {{"zoom", "OneDrive", "adobe"}, {"adobe", "OneDrive", "zoom"}},
      {{"steam", "Zoom", "Steam", "STEAM"}, {"steam", "Steam", "STEAM", "Zoom"}},
      // "Åb" lower-cases to "åb", which follows "åa"; an ASCII-only fold would keep "Å" first.
      {{"\xC3\x85"
        "b",
        "\xC3\xA5"
        "a"},
       {"\xC3\xA5"
        "a",
        "\xC3\x85"
        "b"}},
      {{"\xC3\x85SA", "\xC3\xA5sa"}, {"\xC3\x85SA", "\xC3\xA5sa"}},
  };
  for (const auto& c : cases) {
    std::vector<Startup> entries;
    for (const auto& name : c.in) entries.push_back({name});
    sort_startup_entries_by_name(entries);
    EXPECT_EQ(tags_of(entries, [](const Startup& s) { return s.name; }), c.out);
  }
  // A strict less-than: names equal apart from case are less in neither direction.
  EXPECT_TRUE(compare_startup_names("adobe", "OneDrive"));
  EXPECT_FALSE(compare_startup_names("Steam", "steam"));
  EXPECT_FALSE(compare_startup_names("steam", "Steam"));
}

TEST(Orderings, CacheTrimPairsOldestFirst) {
  // Ordered by the number ascending, with 2^63 last; the tie at 300 keeps found order, so C:\b
  // stays before A:\c.
  std::vector<std::pair<std::string, uint64_t>> pairs = {
      {"C:\\b", 300}, {"C:\\a", 100}, {"C:\\huge", kHuge}, {"A:\\c", 300}, {"C:\\zero", 0}};
  sort_records_ascending(pairs);
  EXPECT_EQ(tags_of(pairs, [](const auto& p) { return p.first; }),
            (Tags{"C:\\zero", "C:\\a", "C:\\b", "A:\\c", "C:\\huge"}));
}

}  // namespace
}  // namespace kelpa
