#pragma once
// The process-wide values fixed at process start, read by the console modes and, later, by
// the desktop application that this delegate will own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "MorveltApp/LiveTap.h"

namespace morvelt::app {

class AppDelegate {
 public:
  // The build label ("Zyn" from the executable); written once by MorveltApp::main.
  static inline std::string tier = "dev";
  // The live keyboard tap, or none; written once by MorveltApp::main.
  static inline std::shared_ptr<LiveTap> liveTap;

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
