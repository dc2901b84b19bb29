#pragma once
// What the application says about its build. The values fixed at process start (the build
// label, the live tap) are the ProcessValues the module's entry hands down.

#include <filesystem>
#include <optional>
#include <string>

namespace morvelt::app {

class AppDelegate {
 public:
  // The build's commit when one was stamped in at build time, else the executable's
  // modification time as "d MMM HH:mm" in the current locale, else "?"; computed once.
  [[nodiscard]] static const std::string& buildStamp();
  // The application's build version, or "?"; read on every use.
  [[nodiscard]] static std::string appBuild();

  // The stamp rule itself, over an explicit commit text and executable path.
  [[nodiscard]] static std::string buildStamp(const std::optional<std::string>& commit,
                                              const std::filesystem::path& executable);
};

}  // namespace morvelt::app
