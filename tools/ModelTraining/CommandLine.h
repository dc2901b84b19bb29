#pragma once
// The frame the data tools share: "--option VALUE" pairs on the command line, a problem with
// the command line reported with the usage line (exit status 2), any other failure with the
// tool's name (exit status 1).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace morvelt::modeltools {

class CommandLine {
 public:
  CommandLine(std::string program, std::string usageLine);

  // Calls `take(option, value)` for each pair in order; an option without a value is a usage
  // problem. `take` reports unknown options and bad values through `usage`.
  void parse(int argc, char** argv,
             const std::function<void(std::string_view option, const std::string& value)>& take) const;

  [[noreturn]] void usage(std::string_view problem) const;
  [[noreturn]] void die(std::string_view message) const;

  // A whole file; one that cannot be opened or read ends the program.
  [[nodiscard]] std::string readAll(const std::filesystem::path& path) const;

 private:
  std::string program_;
  std::string usageLine_;
};

}  // namespace morvelt::modeltools
