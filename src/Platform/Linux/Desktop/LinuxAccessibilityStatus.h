#pragma once
// The session's accessibility switch on Linux: the accessibility bus launcher's
// org.a11y.Status "IsEnabled" on the session bus (the desktop keeps it in its settings), and
// the applications with a window (from the window manager's client list) whose process has not
// joined the accessibility bus. The switch is read as the object is made and then on a thread of
// its own, its answer kept for two seconds, so `state()` never waits for a launcher that is slow
// to answer, or never does; the other calls block for at most the time-out of each request.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Base/BackgroundProbe.h"
#include "Platform/Session/AccessibilityStatus.h"

namespace morvelt::atspi {
class AtspiBus;
class DBusSession;
}  // namespace morvelt::atspi

namespace morvelt::linux_desktop {

class LinuxAccessibilityStatus final : public AccessibilityStatus {
 public:
  struct Options {
    // The applications with a window now (LinuxFrontApplication::runningApplications).
    std::function<std::vector<RunningApplication>()> running;
    // The accessibility bus to ask for its applications; connected on first use when absent.
    std::shared_ptr<atspi::AtspiBus> bus;
    int timeoutMs = 250;
  };

  explicit LinuxAccessibilityStatus(Options options);
  ~LinuxAccessibilityStatus() override;
  LinuxAccessibilityStatus(const LinuxAccessibilityStatus&) = delete;
  LinuxAccessibilityStatus& operator=(const LinuxAccessibilityStatus&) = delete;

  [[nodiscard]] State state() const override;
  bool switchOn() override;
  [[nodiscard]] std::optional<std::vector<RunningApplication>> applicationsOffTheBus() const override;

 private:
  // The session bus, opened again when it closed; null without one. Under `mutex_`.
  atspi::DBusSession* session() const;
  // Asks the launcher. Under `mutex_`.
  State read() const;

  Options options_;
  mutable std::mutex mutex_;
  mutable std::unique_ptr<atspi::DBusSession> session_;
  mutable std::shared_ptr<atspi::AtspiBus> bus_;
  // Last: its first reading uses the members above.
  std::unique_ptr<BackgroundProbe<State>> switch_;
};

}  // namespace morvelt::linux_desktop
