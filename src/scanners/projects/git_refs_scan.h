// The gitRefs category: one item per project repository that holds leftover refs, sized by what
// only those refs keep in its ".git" folder, with one sub-item per ref.
//   "shop — 3 dead refs"  path "gitrefs://C:\Users\ana\Development\shop"
//     sub-items "refs/original/refs/heads/main", "refs/original/refs/tags/v1", "refs/stash"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view kGitRefsExplanation =
    "Leftover backup refs from a past history rewrite, plus stash refs whose work is kept elsewhere too. Removing them "
    "deletes only these refs: no commit IDs change, nothing is rewritten, nothing is pushed, and every commit that a "
    "branch, a tag, a stash or a reflog still reaches stays. The size shown is what only these refs keep in .git. git "
    "then tidies up by its own rules, so what they held leaves .git once git's usual grace period for it has passed.";

// Whether a repository shows a sign of leftover refs without running git: a "refs/original" folder,
// a "refs/stash" file, or either name in its "packed-refs".
bool may_hold_leftover_refs(const platform::FileSystem& fs, std::string_view repository);

// One row per ref, each carrying the item's own "gitrefs://" path.
std::vector<SubItem> git_ref_sub_items(const std::vector<std::string>& refs, std::string_view repository);

// Items largest first; stops before the next project once the scan is cancelled. Never fails.
ScanCategory scan_git_refs(const platform::Platform& platform, const std::vector<std::string>& projects,
                           ProgressContext& context);

}  // namespace kelpa
