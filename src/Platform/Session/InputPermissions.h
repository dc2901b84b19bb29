#pragma once
// The permissions the keyboard side needs: listening to the keyboard, posting keyboard
// events, and reading other applications through Accessibility. On X11 listening and
// posting need no grant; Accessibility needs a reachable accessibility bus.

#include <optional>
#include <string>

namespace morvelt {

class InputPermissions {
 public:
  virtual ~InputPermissions() = default;
  // Listen-event access (preflight; asks nothing).
  [[nodiscard]] virtual bool listenEventGranted() const = 0;
  // Asks for listen-event access; whether it is granted.
  virtual bool requestListenEvent() = 0;
  // Post-event access (preflight; asks nothing).
  [[nodiscard]] virtual bool postEventGranted() const = 0;
  // Lets the system ask the user once; whether access is granted.
  virtual bool requestPostEvent() = 0;
  // Trusted for Accessibility.
  [[nodiscard]] virtual bool accessibilityTrusted() const = 0;
  // Shows the system's prompt that leads to the Accessibility settings when not trusted;
  // whether the process is trusted at that moment.
  virtual bool promptForAccessibility() = 0;
  // Why listening is impossible whatever the user grants (for example no X11 display under
  // Wayland), in English; nothing when a grant is all it takes.
  [[nodiscard]] virtual std::optional<std::string> listenEventObstacle() const { return std::nullopt; }
};

}  // namespace morvelt
