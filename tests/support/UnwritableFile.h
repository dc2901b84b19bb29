#pragma once
// A file that refuses writes for the life of the object, as a user makes one: read-only, and,
// where this process may write such a file all the same (as root), immutable too (what
// `chattr +i` sets). Both are put back when the object goes. `holds()` is false when the file
// still takes writes (no right to set the attribute here): a test then has nothing to show.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace morvelt::testing {

class UnwritableFile {
 public:
  explicit UnwritableFile(std::filesystem::path path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) return;
    mode_ = info.st_mode & 07777;
    modeChanged_ = ::chmod(path_.c_str(), mode_ & ~mode_t{0222}) == 0;
    if (::access(path_.c_str(), W_OK) == 0) immutable_ = setImmutable(true);
  }
  ~UnwritableFile() {
    if (immutable_) (void)setImmutable(false);
    if (modeChanged_) (void)::chmod(path_.c_str(), mode_);
  }
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  [[nodiscard]] bool holds() const { return std::filesystem::exists(path_) && ::access(path_.c_str(), W_OK) != 0; }

 private:
  bool setImmutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path path_;
  mode_t mode_ = 0;
  bool modeChanged_ = false;
  bool immutable_ = false;
};

}  // namespace morvelt::testing
