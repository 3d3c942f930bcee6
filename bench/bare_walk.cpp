// The least that any disk-usage tool must do over a folder, for bench/scan.sh to time beside Kelpa's
// scan and gdu: list every folder and read every entry's metadata once, on many threads, keeping
// nothing but a total. Its time shows how far below gdu's a walk of the same folders can go on this
// machine; cold, the kernel's reading of folders and inodes is nearly all of it.
//
// Prints the folder's disk usage counted as gdu counts it (files by their allocated bytes, hard
// links once, every folder as 4,096 bytes), so that its answer is checked like the others'.
//
// usage: bench_bare_walk THREADS FOLDER [LEFT_OUT_LIST]   (POSIX hosts only; the list file holds
//        the folders to leave out, each path ended by a NUL, so that no number of them overflows
//        the command line)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kFolderBytes = 4096;

class BareWalk {
 public:
  BareWalk(std::string root, std::set<std::string> left_out) : left_out_(std::move(left_out)) {
    folders_.push_back(std::move(root));
  }

  void run(unsigned threads) {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
    for (auto& worker : workers) worker.join();
  }

  uint64_t total() const { return kFolderBytes + total_; }

 private:
  // Takes folders from the shared stack until it is empty and no worker can add to it.
  void work() {
    for (;;) {
      std::string folder;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !folders_.empty() || busy_ == 0; });
        if (folders_.empty()) return;
        folder = std::move(folders_.back());
        folders_.pop_back();
        ++busy_;
      }
      Found found = list(folder);
      {
        std::lock_guard lock(mutex_);
        total_ += found.bytes;
        for (const auto& [id, bytes] : found.linked) {
          if (linked_.insert(id).second) total_ += bytes;
        }
        for (auto& path : found.folders) folders_.push_back(std::move(path));
        --busy_;
      }
      changed_.notify_all();
    }
  }

  struct Found {
    uint64_t bytes = 0;
    std::vector<std::string> folders;
    std::vector<std::pair<std::pair<dev_t, ino_t>, uint64_t>> linked;
  };

  Found list(const std::string& folder) const {
    Found found;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return found;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
      ::close(fd);
      return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const uint64_t allocated = static_cast<uint64_t>(st.st_blocks) * 512;
      if (S_ISDIR(st.st_mode)) {
        std::string path = folder + "/" + name;
        if (left_out_.count(path)) continue;
        found.bytes += kFolderBytes;
        found.folders.push_back(std::move(path));
      } else if (st.st_nlink > 1) {
        found.linked.push_back({{st.st_dev, st.st_ino}, allocated});
      } else {
        found.bytes += allocated;
      }
    }
    ::closedir(listing);
    return found;
  }

  const std::set<std::string> left_out_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> folders_;          // guarded by mutex_
  unsigned busy_ = 0;                         // workers listing a folder, guarded by mutex_
  uint64_t total_ = 0;                        // guarded by mutex_
  std::set<std::pair<dev_t, ino_t>> linked_;  // guarded by mutex_
};

bool read_list(const char* file, std::set<std::string>& paths) {
  std::ifstream in(file, std::ios::binary);
  std::string path;
  while (std::getline(in, path, '\0')) paths.insert(path);
  return in.eof() && !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s THREADS FOLDER [LEFT_OUT_LIST]\n", argv[0]);
    return 2;
  }
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[1])));
  std::set<std::string> left_out;
  if (argc == 4 && !read_list(argv[3], left_out)) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  BareWalk walk(argv[2], std::move(left_out));
  walk.run(threads);
  std::printf("%llu\n", static_cast<unsigned long long>(walk.total()));
  return 0;
}
