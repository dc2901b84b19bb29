#pragma once
// Whether secure keyboard entry is on, reported once per change with the application that
// holds it.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Session/SecureInput.h"

namespace morvelt::keytap {

class SecureInputMonitor {
 public:
  using Probe = std::function<bool()>;
  using Holder = std::function<std::optional<SecureInputHolder>()>;
  using OnEdge = std::function<void(bool, std::optional<std::string>)>;

  SecureInputMonitor(Probe probe, Holder resolveHolder)
      : probe_(std::move(probe)), resolveHolder_(std::move(resolveHolder)) {}
  // The monitor over the desktop's secure-input state.
  explicit SecureInputMonitor(const SecureInput& system)
      : SecureInputMonitor([&system] { return system.isEnabled(); }, liveHolder(system)) {}
  SecureInputMonitor(const SecureInputMonitor&) = delete;
  SecureInputMonitor& operator=(const SecureInputMonitor&) = delete;

  // The desktop's holder lookup.
  static Holder liveHolder(const SecureInput& system) {
    return [&system] { return system.holder(); };
  }

  // Set once, before the first poll.
  void setOnEdge(OnEdge onEdge) { onEdge_ = std::move(onEdge); }
  // The state the last poll saw.
  [[nodiscard]] bool isOn() const;
  // Probes now; tells `onEdge` when the state changed. Returns the state now.
  bool poll();

 private:
  Probe probe_;
  Holder resolveHolder_;
  mutable std::mutex mutex_;
  bool state_ = false;
  OnEdge onEdge_;
};

}  // namespace morvelt::keytap
