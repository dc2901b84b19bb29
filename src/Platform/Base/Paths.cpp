#include "Platform/Base/Paths.h"

#include <cstdlib>
#include <system_error>

namespace morvelt::paths {
namespace {

std::filesystem::path envPath(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path home() {
  auto h = envPath("HOME");
  return h.empty() ? std::filesystem::path("/tmp") : h;
}

// The folder `relative` to the program's prefix (<program>/../<relative>). A program of the build
// tree falls back to the build tree's staged folder; an installed one never does, so a folder
// missing from an installation shows as missing instead of being read from where it was built.
std::filesystem::path besideProgram(const char* relative, const char* buildFallback) {
  const auto exe = executablePath();
  if (exe.empty()) return std::filesystem::path(buildFallback);
  auto candidate = exe.parent_path().parent_path() / relative;
  std::error_code ec;
  if (std::filesystem::is_directory(candidate, ec)) return candidate;
  const auto stage = std::filesystem::path(MORVELT_BUILD_STAGE_DIR).lexically_normal();
  const auto relation = exe.lexically_normal().lexically_relative(stage);
  const bool inBuildTree = !relation.empty() && *relation.begin() != "..";
  return inBuildTree ? std::filesystem::path(buildFallback) : candidate;
}

}  // namespace

std::filesystem::path executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::filesystem::path programPath() {
  auto exe = executablePath();
  if (exe.empty()) return exe;
  auto launcher = (exe.parent_path() / MORVELT_PROGRAM_TO_LAUNCHER).lexically_normal();
  std::error_code ec;
  const bool launched = launcher.filename() == exe.filename() && launcher != exe &&
                        std::filesystem::is_regular_file(launcher, ec);
  return launched ? launcher : exe;
}

std::filesystem::path dataDirectory() {
  if (auto p = envPath("MORVELT_DATA_DIR"); !p.empty()) return p;
  return besideProgram("share/morvelt", MORVELT_BUILD_DATA_DIR);
}

std::filesystem::path localeDirectory() {
  if (auto p = envPath("MORVELT_LOCALE_DIR"); !p.empty()) return p;
  return besideProgram("share/locale", MORVELT_BUILD_LOCALE_DIR);
}

std::filesystem::path xdgDataHome() {
  if (auto p = envPath("XDG_DATA_HOME"); !p.empty() && p.is_absolute()) return p;
  return home() / ".local" / "share";
}

std::filesystem::path xdgConfigHome() {
  if (auto p = envPath("XDG_CONFIG_HOME"); !p.empty() && p.is_absolute()) return p;
  return home() / ".config";
}

std::filesystem::path applicationSupport() { return xdgDataHome() / "Morvelt"; }

}  // namespace morvelt::paths
