#include "MorveltApp/Core/Clipboard/ClipboardServiceHistory.h"

namespace morvelt::app {

ClipboardHistory::State ClipboardServiceHistory::state() const {
  const auto& now = service_->state();
  switch (now.kind) {
    case ClipboardService::State::Case::running: return State::running();
    case ClipboardService::State::Case::failed: return State::failed(now.reason);
    case ClipboardService::State::Case::off: break;
  }
  return State::off();
}

ClipboardHistory::KeyTrouble ClipboardServiceHistory::keyTrouble() const {
  switch (service_->failureCase().value_or(ClipboardFailure::Case::other)) {
    case ClipboardFailure::Case::keyIsMissing: return KeyTrouble::missing;
    case ClipboardFailure::Case::keyringLocked: return KeyTrouble::locked;
    default: return KeyTrouble::none;
  }
}

std::optional<ClipboardUsage> ClipboardServiceHistory::usage() const {
  if (!service_->state().isRunning()) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  if (!measured_->asked || now - *measured_->asked >= usageAge) {
    measured_->asked = now;
    service_->usage([measured = std::weak_ptr<Measured>(measured_)](std::optional<ClipboardService::Usage> usage) {
      auto kept = measured.lock();
      if (!kept || !usage) return;
      kept->usage = ClipboardUsage{usage->items, usage->bytes};
    });
  }
  return measured_->usage;
}

void ClipboardServiceHistory::pasteText(const std::string& text, Reply<std::optional<PasteReport>> reply) {
  service_->pasteReportingTarget(text, [reply = std::move(reply)](std::optional<ClipboardService::PasteReport> sent) {
    if (!sent) return reply(std::nullopt);
    reply(PasteReport{sent->outcome, sent->target});
  });
}

}  // namespace morvelt::app
