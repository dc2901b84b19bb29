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

void ClipboardServiceHistory::usage(Reply<std::optional<ClipboardUsage>> reply) {
  service_->usage([reply = std::move(reply)](std::optional<ClipboardService::Usage> measured) {
    if (!measured) return reply(std::nullopt);
    reply(ClipboardUsage{measured->items, measured->bytes});
  });
}

void ClipboardServiceHistory::pasteText(const std::string& text, Reply<std::optional<PasteReport>> reply) {
  service_->pasteReportingTarget(text, [reply = std::move(reply)](std::optional<ClipboardService::PasteReport> sent) {
    if (!sent) return reply(std::nullopt);
    reply(PasteReport{sent->outcome, sent->target});
  });
}

}  // namespace morvelt::app
