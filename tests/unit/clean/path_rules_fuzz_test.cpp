// Random spellings, bounded in number and seeded so a failure repeats: the canonical form and the
// user-folder rule must agree on every way of writing a path.
#include <gtest/gtest.h>

#include <random>

#include "base/win_path.h"
#include "clean/safety.h"
#include "platform/text_case.h"
#include "scan/keep_list.h"

namespace kelpa {
namespace {

constexpr int kRounds = 20000;

const char* const kPieces[] = {"C:",    "c:",      "D:",      "\\",  "/",       "\\",    "/",     ".",  "..", "Users",
                               "USERS", "me",      "Me",      "bob", "Windows", "Temp",  "temp",  "x",  " ",  "~1",
                               ":",     "\\\\?\\", "\\\\.\\", "UNC", "srv",     "share", "Docs.", "a b"};

std::string random_path(std::mt19937& random) {
  std::uniform_int_distribution<size_t> count(0, 9);
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string path;
  for (size_t n = count(random); n > 0; --n) path += kPieces[pick(random)];
  return path;
}

bool is_verbatim_or_device(std::string_view path) {
  auto prefix = win_path::parse_prefix(path);
  return prefix && prefix->kind != win_path::PrefixKind::Disk && prefix->kind != win_path::PrefixKind::Unc;
}

bool climbs(std::string_view path) {
  for (const auto& c : win_path::components(path)) {
    if (c.kind == win_path::ComponentKind::ParentDir) return true;
  }
  return false;
}

// Component by component, "." names left out: they only say "relative", which the canonical form
// says by having no root.
bool same_path(std::string_view a, std::string_view b) {
  auto named = [](std::string_view path) {
    auto all = win_path::components(path);
    std::erase_if(all, [](const win_path::Component& c) { return c.kind == win_path::ComponentKind::CurDir; });
    return all;
  };
  auto ca = named(a);
  auto cb = named(b);
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i) {
    if (ca[i].kind != cb[i].kind) return false;
    if (ca[i].kind == win_path::ComponentKind::Prefix && !win_path::paths_equal(ca[i].text, cb[i].text)) return false;
    if (ca[i].kind == win_path::ComponentKind::Normal && ca[i].text != cb[i].text) return false;
  }
  return true;
}

TEST(PathRulesFuzz, TheCanonicalFormIsStableAndMeansTheSamePath) {
  std::mt19937 random(20240613);
  for (int i = 0; i < kRounds; ++i) {
    std::string path = random_path(random);
    std::string form = win_path::canonical(path);
    SCOPED_TRACE("path: [" + path + "] canonical: [" + form + "]");
    ASSERT_EQ(win_path::canonical(form), form);
    if (is_verbatim_or_device(path)) continue;
    ASSERT_TRUE(same_path(path, form));
    ASSERT_EQ(form.find('/'), std::string::npos);
    // Two separators in a row only open a share.
    ASSERT_EQ(form.find("\\\\", 1), std::string::npos);
    // A trailing separator only for a root.
    if (form.size() > 1 && form.back() == '\\') {
      ASSERT_TRUE(form.size() == 3 && form[1] == ':');
    }
    // No "." name, but the one that keeps a first name such as "c:" from reading as a drive.
    auto parts = win_path::components(form);
    for (size_t n = 0; n < parts.size(); ++n) {
      if (n == 0 && parts.size() > 1 && parts[1].text.size() >= 2 && parts[1].text[1] == ':') continue;
      ASSERT_NE(parts[n].kind, win_path::ComponentKind::CurDir);
    }
  }
}

TEST(PathRulesFuzz, TheUserFolderRuleJudgesEverySpellingAlike) {
  std::mt19937 random(7);
  const AllowedRoots roots{"C:\\Users\\Me", "C:\\Windows", {"D:\\"}};
  const std::string home = "c:\\users\\me\\";
  for (int i = 0; i < kRounds; ++i) {
    std::string path = random_path(random);
    if (i % 3 == 0) path = "C:\\Users\\Me" + path;
    std::string form = win_path::canonical(path);
    SCOPED_TRACE("path: [" + path + "] canonical: [" + form + "]");
    bool allowed = inside_allowed_roots(path, roots, false);
    ASSERT_EQ(allowed, inside_allowed_roots(form, roots, false));
    // Comparing names as given is never more permissive than comparing them case-blind.
    if (inside_allowed_roots(path, roots, true)) {
      ASSERT_TRUE(allowed);
    }
    if (!allowed) continue;
    std::string lower = unicode_lower(form);
    ASSERT_FALSE(climbs(path));
    ASSERT_TRUE(lower.starts_with(home) || lower.starts_with("c:\\windows\\temp\\") || lower.starts_with("d:\\"));
    ASSERT_GT(lower.size(), lower.starts_with(home) ? home.size() : 3u);
    // What is allowed is named in a form the Keep List recognises however it was written.
    ASSERT_TRUE(matches_keep_list(path, std::vector<std::string>{form}));
  }
}

}  // namespace
}  // namespace kelpa
