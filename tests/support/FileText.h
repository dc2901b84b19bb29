#pragma once
// Reading back what a test or a program wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace morvelt::testing {

// A file's whole content, byte for byte; empty when there is no such file.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace morvelt::testing
