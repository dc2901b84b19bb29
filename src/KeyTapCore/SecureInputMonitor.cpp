#include "KeyTapCore/SecureInputMonitor.h"

namespace morvelt::keytap {

bool SecureInputMonitor::isOn() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool SecureInputMonitor::poll() {
  const bool now = probe_();
  {
    std::lock_guard lock(mutex_);
    if (now == state_) return now;
    state_ = now;
  }
  std::optional<std::string> name;
  if (now) {
    if (auto holder = resolveHolder_()) name = holder->name;
  }
  if (onEdge_) onEdge_(now, name);
  return now;
}

}  // namespace morvelt::keytap
