#pragma once
// Window activation on X11: a _NET_ACTIVE_WINDOW request to the window manager for the
// application's top-most window, then waiting until the window manager reports that window as
// the active one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Session/WindowActivation.h"

namespace morvelt::linux_desktop {

class LinuxWindowActivation final : public WindowActivation {
 public:
  // Nothing when the display cannot be opened. An empty display name means $DISPLAY.
  static std::unique_ptr<LinuxWindowActivation> open(const std::string& display = {});
  ~LinuxWindowActivation() override;
  LinuxWindowActivation(const LinuxWindowActivation&) = delete;
  LinuxWindowActivation& operator=(const LinuxWindowActivation&) = delete;

  bool activate(std::int32_t pid, std::chrono::milliseconds timeout) override;
  // The process id of the active window's application, when the window manager names one.
  [[nodiscard]] std::optional<std::int32_t> activePID();

  struct Impl;

 private:
  explicit LinuxWindowActivation(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvelt::linux_desktop
