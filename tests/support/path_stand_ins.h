// Small executable stand-ins for outside tools, found first on PATH while the object lives. Each is
// a shell script that prints, exits or hangs as the test tells it to.
#pragma once
#ifndef _WIN32

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/fakes.h"

namespace kelpa::testing {

class PathStandIns {
 public:
  // `alone`: PATH holds only the stand-ins, so a tool installed on this machine cannot answer.
  explicit PathStandIns(bool alone = false) {
    if (const char* path = std::getenv("PATH")) saved_ = path;
    std::string path = dir_.str() + (saved_ && !alone ? ":" + *saved_ : "");
    ::setenv("PATH", path.c_str(), 1);
  }
  ~PathStandIns() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  PathStandIns(const PathStandIns&) = delete;
  PathStandIns& operator=(const PathStandIns&) = delete;

  void add(const std::string& name, const std::string& body) {
    auto path = dir_.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

}  // namespace kelpa::testing

#endif
