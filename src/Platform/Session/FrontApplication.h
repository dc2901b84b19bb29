#pragma once
// The application in front (the workspace's front application): its process id and
// application id, and a notification when another application is activated. On Linux the
// application id is the desktop id or WM_CLASS of the active window (EWMH _NET_ACTIVE_WINDOW).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Base/Registration.h"

namespace morvelt {

struct RunningApplication {
  std::optional<std::string> bundleID;  // Mac bundle identifier or Linux application id
  std::int32_t pid = -1;
  std::string name;
  // A window of the desktop itself (a dock or panel, the desktop, a notification): in front for
  // a moment, but no application a user sets rules for.
  bool desktopPart = false;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class FrontApplication {
 public:
  using Observer = std::function<void(const std::optional<RunningApplication>&)>;
  virtual ~FrontApplication() = default;
  // The application in front now, nothing when none is known.
  [[nodiscard]] virtual std::optional<RunningApplication> frontmost() const = 0;
  // Calls `observer` (on the main thread) with each newly activated application.
  virtual Registration observeActivations(Observer observer) = 0;
};

}  // namespace morvelt
