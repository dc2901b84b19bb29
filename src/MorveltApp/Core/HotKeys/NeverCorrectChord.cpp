/*
 * Keeps the stored offer and the chord's registration in step: hold sets both, while take, release
 * and activated end both.
 */
#include "MorveltApp/Core/HotKeys/NeverCorrectChord.h"

namespace morvelt::app {

std::optional<NeverCorrectChord::Offer> NeverCorrectChord::offerFor(const layout::AppliedCorrection* correction) {
  if (correction == nullptr || correction->scope.empty()) return std::nullopt;
  auto rules = layout::CorrectionJournal::rules(*correction);
  if (rules.size() != 1) return std::nullopt;
  return Offer{std::move(rules.front().key), std::move(rules.front().sample), correction->scope, correction->pid};
}

std::optional<HotkeyBinding> NeverCorrectChord::hold(std::optional<Offer> offer) {
  // Comes first so that even a call without an offer closes the previous one.
  release();
  if (!offer) return std::nullopt;
  const HotkeyBinding binding = chord_ ? chord_() : HotkeyID::neverCorrectWord.defaultBinding();
  // A returned value means failure; the offer is stored only after registration succeeds.
  if (center_.registerHotkey(HotkeyID::neverCorrectWord, binding)) return std::nullopt;
  offer_ = std::move(offer);
  return binding;
}

std::optional<NeverCorrectChord::Offer> NeverCorrectChord::take() {
  // Moved out before release, which would otherwise discard it.
  auto taken = std::move(offer_);
  release();
  return taken;
}

void NeverCorrectChord::release() {
  offer_.reset();
  center_.unregister(HotkeyID::neverCorrectWord);
}

bool NeverCorrectChord::activated(std::optional<std::int32_t> pid) {
  if (!offer_) return false;
  // An unknown pid counts as another application and closes the offer.
  if (pid && *pid == offer_->pid) return false;
  release();
  return true;
}

}  // namespace morvelt::app
