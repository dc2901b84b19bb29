#pragma once
// The session's switch for assistive technologies: on Linux the accessibility bus launcher's
// "IsEnabled" (org.a11y.Status on the session bus), which the desktop's accessibility settings
// set and keep. Some applications put their windows and text on the accessibility bus only while
// it is on (Firefox, which follows it) or when it was on as they started (Qt 6); others always do
// (GTK), and Chromium and Electron show a page's text only with a switch of their own. It is the
// desktop's own setting, kept for the user's later sessions too: the program switches it on only
// when the user said yes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Session/FrontApplication.h"

namespace morvelt {

class AccessibilityStatus {
 public:
  enum class State : std::uint8_t {
    unknown,  // no session bus, or no accessibility bus launcher answers
    off,
    on,
  };
  virtual ~AccessibilityStatus() = default;
  // The switch as it stands (a recent answer may be reused); asks nothing of the user.
  [[nodiscard]] virtual State state() const = 0;
  // Switches it on, for the user who asked for it; whether it reads on afterwards.
  virtual bool switchOn() = 0;
  // The applications with a window whose process is not on the accessibility bus now; nothing
  // when the bus does not answer.
  [[nodiscard]] virtual std::optional<std::vector<RunningApplication>> applicationsOffTheBus() const = 0;
};

std::string_view caseName(AccessibilityStatus::State state) noexcept;

}  // namespace morvelt
