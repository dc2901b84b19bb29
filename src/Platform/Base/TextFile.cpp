/*
 * Reads, replaces and sets aside whole files through POSIX calls, reporting failures as values.
 * Replacing and setting aside first resolve symbolic links, so they act on the file a link leads
 * to and the link stays. Replacing relies on its order: write the temporary file, flush it, close
 * it, rename it, flush the folder. Descriptors are owned by a small guard, so early returns don't
 * leak them.
 */
#include "Platform/Base/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "Platform/Base/Paths.h"

namespace morvelt::files {
namespace {

std::string cause(int code) { return std::system_category().message(code); }

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const noexcept { return fd_; }
  // Closes now; false (errno set) when the close reported a failure.
  bool close() {
    const int fd = fd_;
    // Forgotten before closing, so the destructor can't close the number a second time, when
    // another thread may already have been given it.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The folder's own changes (a rename into it) reach the disk.
void syncFolder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Best effort: a folder that can't be opened or flushed isn't reported, as the rename has
  // already taken place.
  if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

Result<std::filesystem::path, std::string> applicationFolder(std::string_view bundleID) {
  // The identifier names one folder: it must not reach outside the data folder.
  if (bundleID.empty() || bundleID == "." || bundleID == ".." || bundleID.find('/') != std::string_view::npos ||
      bundleID.find('\0') != std::string_view::npos) {
    return fail("not a folder name: \"" + std::string(bundleID) + "\"");
  }
  const std::filesystem::path folder = paths::xdgDataHome() / std::string(bundleID);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The folder may have been there already, which is no error; what counts is that the path is a
  // directory now.
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    return fail(folder.string() + ": " + (ec ? ec.message() : std::string("not a folder")));
  }
  return folder;
}

Result<std::optional<std::string>, std::string> readIfPresent(const std::filesystem::path& path,
                                                              std::uintmax_t maximumBytes) {
  // Without waiting: opening a FIFO for reading would otherwise wait for a writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only ENOENT counts as absent. Other errors, such as a refused permission, are failures, so a
    // caller doesn't mistake an unreadable file for a new one.
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(path.string() + ": cannot read (" + cause(errno) + ")");
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the one read even if the path
  // is renamed over meanwhile.
  if (::fstat(fd.get(), &info) != 0) return fail(path.string() + ": cannot read (" + cause(errno) + ")");
  if (!S_ISREG(info.st_mode)) return fail(path.string() + ": not a regular file");
  // The limit is inclusive: with 100, a file of 100 bytes passes and one of 101 fails. This size
  // only refuses early and reserves room; the loop below reads to the real end.
  if (static_cast<std::uintmax_t>(info.st_size) > maximumBytes) {
    return fail(path.string() + ": larger than " + std::to_string(maximumBytes) + " bytes");
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(path.string() + ": cannot read (" + cause(errno) + ")");
    }
    if (got == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<std::size_t>(got) > maximumBytes) {
      return fail(path.string() + ": larger than " + std::to_string(maximumBytes) + " bytes");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(text));
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) return current;
    const auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return current;
    // A relative target counts from the link's folder: /a/link to ../c becomes /a/../c, left for
    // the system to resolve.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  // Reached after 40 links, which is how a loop of links ends.
  return path;
}

std::optional<std::string> replace(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path target = followLinks(path);
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  // Undoes the temporary file and keeps the cause in errno for the caller.
  auto failed = [&](const std::string& what, int code) {
    (void)::unlink(temporary.c_str());
    // Set again because unlink may have overwritten errno.
    errno = code;
    return what + ": " + cause(code);
  };

  struct stat old {};
  // False for a missing target, whose replacement then keeps the mode it is created with: 0666
  // less the umask.
  const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) {
    const int code = errno;
    errno = code;
    return temporary.string() + ": " + cause(code);
  }
  // The rename puts a new file in place, so the old mode must be carried over. The mask drops the
  // file type bits: 0100600 becomes 0600.
  if (existed) (void)::fchmod(fd.get(), old.st_mode & 07777);
  // The text must be on the disk before the rename; otherwise a power loss could leave the final
  // name on an empty or partial file.
  if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) return failed(temporary.string(), errno);
  if (!fd.close()) return failed(temporary.string(), errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return failed(path.string(), errno);
  syncFolder(target.parent_path());
  return std::nullopt;
}

Result<std::filesystem::path, int> setAside(const std::filesystem::path& path) {
  const std::filesystem::path file = followLinks(path);
  for (int n = 0; n < setAsideNames; ++n) {
    std::filesystem::path aside = file;
    aside += n == 0 ? std::string(".bak") : ".bak." + std::to_string(n);
    // Never over another file: the kernel refuses when the name is taken. File systems
    // without that refusal are asked first.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    // These two mean that the file system or the kernel doesn't know RENAME_NOREPLACE; anything
    // else is a real failure and ends the search.
    if (errno != EINVAL && errno != ENOSYS) return fail(errno);
    struct stat taken {};
    // lstat, so that a link leading nowhere also counts as a taken name.
    if (::lstat(aside.c_str(), &taken) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return fail(errno);
  }
  return fail(EEXIST);
}

}  // namespace morvelt::files
