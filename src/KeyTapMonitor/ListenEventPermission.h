#pragma once
// Listen-event access: whether the program may listen to the keyboard, and asking for it.

#include "Platform/Session/InputPermissions.h"

namespace morvelt::keymonitor {

class ListenEventPermission {
 public:
  explicit ListenEventPermission(InputPermissions& system) : system_(system) {}
  [[nodiscard]] bool granted() const { return system_.listenEventGranted(); }
  bool request() { return system_.requestListenEvent(); }

 private:
  InputPermissions& system_;
};

}  // namespace morvelt::keymonitor
