// Removing a repository's leftover refs with git itself: each ref deleted, then git's own garbage
// collection with its usual grace periods, so every reflog and all that was written lately stay.
// The refs are listed afresh, so the repository's state now decides, not the scan's. Nothing goes
// to the Recycle Bin. The refs always go, whatever ends meanwhile; quitting, or the end of
// kelpa-invoke's input, ends only the garbage collection after them, at once.
// The folder is judged where it really lies, and git runs there, so a link on the way cannot lead
// it to a repository outside the user's folders; so is every folder git would work in from there
// (clean/git_folders.h). git runs with nothing the repository configures able to start a program.
//   "C:\Users\ana\p\shop" with 3 leftover refs  => freed (.git before minus .git after)
//   "C:\Users\ana\p\shop" with none left        => freed 0, no command after the listing
//   "C:\Users\bob\p"                            => skipped: outside your user folder
//   "C:\Users\ana\lnk" (a link to D:\other\p)   => skipped: outside your user folder
//   "C:\Users\ana\wt" (commondir names ~bob's)   => skipped: outside your user folder
//   "C:\Users\ana\p\notes" (no .git)            => failed "Not a git repository: C:\Users\ana\p\notes"
//   quitting while git gc runs                  => refs removed, freed with the note "Its leftover refs were
//                                                  removed, but Kelpa was closing, so git's clean-up ..."
#pragma once

#include <string_view>

#include "clean/clean_context.h"
#include "clean/clean_result.h"

namespace kelpa {

// `repository` is the selected path after "gitrefs://", unchanged.
RemovalOutcome remove_git_refs(const CleanContext& context, std::string_view repository);

}  // namespace kelpa
