/*
 * Reads option and value pairs, loads whole files and ends the program with a message when either
 * goes wrong. `usage` and `die` do not return, so the code after a call to them can rely on the
 * check having passed.
 */
#include "ModelTraining/CommandLine.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <fmt/format.h>

namespace morvelt::modeltools {

CommandLine::CommandLine(std::string program, std::string usageLine)
    : program_(std::move(program)), usageLine_(std::move(usageLine)) {}

void CommandLine::parse(int argc, char** argv,
                        const std::function<void(std::string_view option, const std::string& value)>& take) const {
  // Index 0 is the program name. Each round uses two arguments, and the value is taken as it
  // stands, even if it begins with dashes.
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) usage(fmt::format("{} needs a value", option));
    take(option, argv[++i]);
  }
}

void CommandLine::usage(std::string_view problem) const {
  std::cerr << program_ << ": " << problem << "\n"
            << "usage: " << usageLine_ << "\n";
  std::exit(2);
}

void CommandLine::die(std::string_view message) const {
  std::cerr << program_ << ": " << message << "\n";
  std::exit(1);
}

std::string CommandLine::readAll(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) die(fmt::format("{}: cannot be opened", path.string()));
  // In pieces, so that pipes read as well as files.
  std::string bytes;
  std::array<char, 1 << 16> piece{};
  // The last piece is usually short, which makes `read` fail although bytes arrived; gcount keeps
  // them from being lost.
  while (in.read(piece.data(), piece.size()) || in.gcount() > 0) {
    bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end of the file also stops the loop, so only `bad` tells a real read error apart.
  if (in.bad()) die(fmt::format("{}: could not be read", path.string()));
  return bytes;
}

}  // namespace morvelt::modeltools
