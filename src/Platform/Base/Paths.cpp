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

std::filesystem::path besideProgram(const char* relative, const char* buildFallback) {
  const auto exe = executablePath();
  if (!exe.empty()) {
    auto candidate = exe.parent_path().parent_path() / relative;
    std::error_code ec;
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  }
  return std::filesystem::path(buildFallback);
}

}  // namespace

std::filesystem::path executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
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
