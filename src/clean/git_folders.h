// Every folder git would work in when it cleans a repository, judged like any selected path. A
// ".git" folder can send git elsewhere: "commondir" names the folder that holds the refs and
// objects, "objects/info/alternates" names object folders of other repositories (and those name
// theirs), and a link inside any of them leads where it points. git deletes refs and prunes objects
// in all of these, so each must pass the same rules as the repository itself.
//   home C:\Users\ana:
//   C:\Users\ana\p\shop (plain repository)                            => nullopt
//   C:\Users\ana\p\wt, .git\commondir "C:/Users/bob/repo/.git"         => the outside-folder text
//   C:\Users\ana\p\fork, alternates "../../../../bob/repo/.git/objects" => the outside-folder text
//   C:\Users\ana\p\odd, .git\objects a link to D:\elsewhere             => the outside-folder text
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clean/real_location.h"
#include "platform/platform.h"

namespace kelpa {

// `repository` is the repository's real place, holding a ".git" folder. nullopt when every folder
// git would touch passes `rules`, else the text to record.
[[nodiscard]] std::optional<std::string> git_folders_refusal(const platform::Platform& platform,
                                                             const RealLocationRules& rules,
                                                             std::string_view repository);

}  // namespace kelpa
