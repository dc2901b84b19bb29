#pragma once
// The names a process goes by, read from /proc: its executable's base name, its command
// (comm), and the base names of its first two arguments (an interpreter and its script: a
// terminal written in Python names itself there). Nothing for a process that is gone or not
// ours to read.

#include <cstdint>
#include <string>
#include <vector>

namespace morvelt {

struct ProcessNames {
  [[nodiscard]] static std::vector<std::string> of(std::int32_t pid);
};

}  // namespace morvelt
