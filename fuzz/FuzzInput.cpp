/*
 * Cuts an input into views over the caller's bytes, which must outlive them, and gives text a path
 * by way of an in-memory file.
 */
#include "FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace morvelt::fuzz {

std::vector<std::string_view> parts(std::string_view input, std::size_t count) {
  auto out = allParts(input, count);
  out.resize(count);
  return out;
}

std::vector<std::string_view> allParts(std::string_view input, std::size_t limit) {
  std::vector<std::string_view> out;
  // One slot is kept for the rest, so a limit of 2 cuts at most once, and 0 or 1 never.
  while (out.size() + 1 < limit) {
    const std::size_t at = input.find(partSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + partSeparator.size());
  }
  out.push_back(input);
  return out;
}

MemoryFile::MemoryFile(std::string_view contents) {
  fd_ = ::memfd_create("morvelt-fuzz", MFD_CLOEXEC);
  require(fd_ >= 0, "memfd_create failed");
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd_, contents.data() + written, contents.size() - written);
    // A short write goes round again from `written`; a zero would loop forever.
    require(n > 0, "writing the memory file failed");
    written += static_cast<std::size_t>(n);
  }
  // Opening this path starts at offset 0, so no rewind is needed, but it works only while fd_ is
  // open.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

std::filesystem::path sourceDirectory() { return MORVELT_SOURCE_DIR; }

}  // namespace morvelt::fuzz
