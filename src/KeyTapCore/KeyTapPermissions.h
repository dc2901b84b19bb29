#pragma once
// The permissions the keyboard tap needs, as the application checks and requests them.

#include "Platform/Session/InputPermissions.h"

namespace morvelt::keytap {

// The Accessibility and event-posting permission checks and requests.
class KeyTapPermissions {
 public:
  explicit KeyTapPermissions(InputPermissions& system) : system_(system) {}
  [[nodiscard]] bool axTrusted() const { return system_.accessibilityTrusted(); }
  [[nodiscard]] bool canPostEvents() const { return system_.postEventGranted(); }
  bool openAccessibilityPane() { return system_.promptForAccessibility(); }
  bool requestPostEventAccess() { return system_.requestPostEvent(); }

 private:
  InputPermissions& system_;
};

}  // namespace morvelt::keytap
