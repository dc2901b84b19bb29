/*
 * Forwards the signals held by `TerminationLatch` to a handler on the Qt event loop, with a
 * process-wide flag that admits one listener.
 */
#include "Platform/Linux/Qt/TerminationSignals.h"

#include <atomic>
#include <utility>

#include "Platform/Base/TerminationLatch.h"

namespace morvelt::linux_qt {
namespace {

std::atomic<bool> listening{false};

}  // namespace

TerminationSignals::TerminationSignals(Handler onSignal) : onSignal_(std::move(onSignal)) {
  // The flag is claimed only after the hold succeeds; a refused instance has no notifier, so its
  // destructor leaves the flag alone.
  if (!TerminationLatch::hold() || listening.exchange(true)) return;
  notifier_ = std::make_unique<QSocketNotifier>(TerminationLatch::fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  notifier_.reset();
  listening = false;
}

void TerminationSignals::drain() {
  for (const int number : TerminationLatch::take()) {
    if (onSignal_) onSignal_(number);
  }
}

}  // namespace morvelt::linux_qt
