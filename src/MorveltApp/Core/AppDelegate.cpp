/*
 * Labels the build with the commit stamped in at compile time or, if that is absent or empty, with
 * the executable's modification time. The rule takes its inputs as arguments and keeps no state;
 * the overload without arguments applies it to the running program.
 */
#include "MorveltApp/Core/AppDelegate.h"

#include <sys/stat.h>

#include <ctime>

#include "Platform/Base/Paths.h"

namespace morvelt::app {
namespace {

std::optional<std::string> stampedCommit() {
#ifdef MORVELT_BUILD_COMMIT
  return std::string(MORVELT_BUILD_COMMIT);
#else
  return std::nullopt;
#endif
}

}  // namespace

std::string AppDelegate::buildStamp(const std::optional<std::string>& commit, const std::filesystem::path& executable) {
  if (commit && !commit->empty()) return *commit;
  struct stat info {};
  if (executable.empty() || ::stat(executable.c_str(), &info) != 0) return "?";
  const std::time_t modified = info.st_mtim.tv_sec;
  std::tm local{};
  if (::localtime_r(&modified, &local) == nullptr) return "?";
  // Day of the month without a leading zero, abbreviated month, 24-hour time.
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%e %b %H:%M", &local);
  // strftime returns 0 when the text does not fit, and the buffer's contents are then unspecified.
  if (n == 0) return "?";
  std::string out(text, n);
  // %e pads a one-digit day with a space: " 5 Mar 14:07" becomes "5 Mar 14:07".
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

const std::string& AppDelegate::buildStamp() {
  // Initialised once, on the first call and thread-safely, so replacing the executable later does
  // not change the label.
  static const std::string stamp = buildStamp(stampedCommit(), paths::executablePath());
  return stamp;
}

std::string AppDelegate::appBuild() {
#ifdef MORVELT_APP_BUILD
  return MORVELT_APP_BUILD;
#else
  return "?";
#endif
}

}  // namespace morvelt::app
