#pragma once
// What the fuzz targets share: the input cut into parts, a file the code under test can open,
// and a check that ends the run (as a crash the fuzzer records) when a promise is broken.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The entry point of every target, called by libFuzzer or by the replay program.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace morvelt::fuzz {

// The separator of the parts of one input: a line holding two hyphens.
inline constexpr std::string_view partSeparator = "\n--\n";

// The input as text, cut at the first `count - 1` separators; always `count` parts, the
// missing ones empty, the last one holding the rest (separators included).
std::vector<std::string_view> parts(std::string_view input, std::size_t count);

// The input cut at every separator, into at most `limit` parts (the last holding the rest).
std::vector<std::string_view> allParts(std::string_view input, std::size_t limit);

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An anonymous in-memory file holding `contents`, for code that reads a path; removed with the
// object.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view contents);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Ends the process with the message when `holds` is false: a broken promise of the code under
// test, which the fuzzer keeps as a crash with its input.
void require(bool holds, const char* what);

// The source tree, for the data files a target needs (the shipped language models).
std::filesystem::path sourceDirectory();

}  // namespace morvelt::fuzz
