#pragma once
// The keyboard permissions on a Linux desktop. Nothing is granted by the user on X11: the
// program may listen when it reaches an X11 display with XInput 2.2, may post when that
// display has XTEST, and is "trusted" for Accessibility when the session's accessibility bus
// answers. Under Wayland without an X11 display nothing of this is possible, and the reason
// says so. Answers are kept for two seconds; the accessibility bus is asked on a thread of its
// own (the first time as the object is made), so a bus that is slow to answer, or never does,
// holds no caller.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Base/BackgroundProbe.h"
#include "Platform/Session/InputPermissions.h"

namespace morvelt::linux_desktop {

class LinuxInputPermissions final : public InputPermissions {
 public:
  struct Options {
    std::optional<std::string> display;  // $DISPLAY when absent
  };

  LinuxInputPermissions();
  explicit LinuxInputPermissions(Options options);

  [[nodiscard]] bool listenEventGranted() const override;
  bool requestListenEvent() override;
  [[nodiscard]] bool postEventGranted() const override;
  bool requestPostEvent() override;
  [[nodiscard]] bool accessibilityTrusted() const override;
  // There is no prompt that grants it: asks again whether the accessibility bus answers (the
  // answer shows from the next call on) and gives the last answer. The session's switch for
  // assistive technologies is the desktop's own setting, switched only on the user's yes
  // (LinuxAccessibilityStatus).
  bool promptForAccessibility() override;
  [[nodiscard]] std::optional<std::string> listenEventObstacle() const override;

 private:
  struct Display {
    bool reachable = false;
    bool xinput = false;
    bool xtest = false;
    bool wayland = false;
  };
  Display display() const;

  Options options_;
  mutable std::mutex mutex_;
  mutable std::uint64_t displayCheckedNS_ = 0;
  mutable Display display_;
  // Whether the accessibility bus answers.
  std::unique_ptr<BackgroundProbe<bool>> bus_;
};

}  // namespace morvelt::linux_desktop
