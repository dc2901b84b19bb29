/*
 * Gathers the names of a process from three entries under /proc, in this order: the exe link,
 * comm, then the start of cmdline. Each source stands alone, so one that cannot be read adds
 * nothing while the others still count, and the same name may appear more than once.
 */
#include "Platform/Session/ProcessNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace morvelt {
namespace {

// A small file of /proc, read whole.
std::string readProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  // Stops at the end of the file, on a read error, or once 65536 bytes are in.
  while (text.size() < 65536) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::vector<std::string> ProcessNames::of(std::int32_t pid) {
  std::vector<std::string> names;
  if (pid <= 0) return names;
  const std::string proc = "/proc/" + std::to_string(pid);
  char target[4096];
  // readlink writes no terminator, so one byte is held back for it.
  const auto length = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    target[length] = '\0';
    names.push_back(baseName(target));
  }
  std::string comm = readProcFile(proc + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (!comm.empty()) names.push_back(comm);
  if (const std::string all = readProcFile(proc + "/cmdline"); !all.empty()) {
    // Arguments end in NUL: "python3\0/opt/a/term.py\0" gives "python3" and "term.py".
    std::size_t start = 0;
    for (int argument = 0; argument < 2 && start < all.size(); ++argument) {
      const auto end = all.find('\0', start);
      names.push_back(baseName(all.substr(start, end == std::string::npos ? std::string::npos : end - start)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return names;
}

}  // namespace morvelt
