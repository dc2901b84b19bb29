#pragma once
// Whether a screen reader runs, from the accessibility bus launcher's "ScreenReaderEnabled"
// property (org.a11y.Status on the session bus), which screen readers raise while they run;
// kept current from its change signal on a thread of its own.

#include <atomic>
#include <memory>

#include "Platform/Accessibility/ScreenReaderStatus.h"
#include "Platform/Base/ObserverList.h"

namespace morvelt::atspi {

class AtspiScreenReaderStatus final : public ScreenReaderStatus {
 public:
  // Reads the flag and follows it; answers false and never changes without a session bus.
  static std::shared_ptr<AtspiScreenReaderStatus> start(int timeoutMs = 1000);
  ~AtspiScreenReaderStatus() override;
  AtspiScreenReaderStatus(const AtspiScreenReaderStatus&) = delete;
  AtspiScreenReaderStatus& operator=(const AtspiScreenReaderStatus&) = delete;

  [[nodiscard]] bool isRunning() const override { return running_.load(); }
  Registration observe(std::function<void()> changed) override { return observers_.add(std::move(changed)); }

  struct Impl;

 private:
  AtspiScreenReaderStatus() = default;
  void set(bool running);

  std::atomic<bool> running_{false};
  ObserverList<> observers_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace morvelt::atspi
