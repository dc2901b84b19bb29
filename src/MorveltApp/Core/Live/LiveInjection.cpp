#include "MorveltApp/Core/Live/LiveInjection.h"

#include "KeyTapCore/AppRules.h"

namespace morvelt::app {

using keytap::AppPolicyBits;
using keytap::InjectionConfidence;

LiveInjection::Step LiveInjection::decide(const Facts& facts) noexcept {
  if (!facts.engineReady || facts.level == nullptr) return Step::refuseNoEngine;
  if (facts.vetoed) return Step::refuseLexiconVeto;
  const InjectionConfidence needed = InjectionConfidence::required(facts.policy);
  if (!facts.confidence.meets(needed)) return Step::refuseConfidence;
  // An application set to hints (a terminal, whose caret is never read: a fresh word is a
  // medium confidence) is offered the word; its text is typed only when the correct chord takes
  // the offer, checked then against the keys typed since.
  if (facts.policy.contains(AppPolicyBits::hintOnly)) return facts.force ? Step::apply : Step::offer;
  if (facts.force) return Step::apply;
  if (keytap::AppRules::appliesAutomatically(*facts.level, facts.policy, facts.margin)) {
    return facts.shownAfter && *facts.shownAfter > shownBound ? Step::refuseSlowField : Step::apply;
  }
  if (facts.confidence == InjectionConfidence::medium && !facts.policy.contains(AppPolicyBits::verifiedSelection)) {
    return Step::refuseOffer;
  }
  return Step::offer;
}

bool LiveInjection::slowBeforeRead(const Facts& facts) noexcept {
  // The ladder as it will go where the caret's read lets the word through.
  Facts read = facts;
  read.confidence = InjectionConfidence::high;
  return decide(read) == Step::refuseSlowField;
}

AppPolicyBits LiveInjection::asTerminal(AppPolicyBits policy) noexcept {
  if (policy.contains(AppPolicyBits::excluded)) return policy;
  return (policy - (AppPolicyBits::unknownApp | AppPolicyBits::modeBits)) | AppPolicyBits::hintOnly;
}

std::string_view rawName(LiveInjection::Step step) noexcept {
  switch (step) {
    case LiveInjection::Step::refuseNoEngine: return "refuseNoEngine";
    case LiveInjection::Step::refuseLexiconVeto: return "refuseLexiconVeto";
    case LiveInjection::Step::refuseConfidence: return "refuseConfidence";
    case LiveInjection::Step::apply: return "apply";
    case LiveInjection::Step::offer: return "offer";
    case LiveInjection::Step::refuseOffer: return "refuseOffer";
    case LiveInjection::Step::refuseSlowField: return "refuseSlowField";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, LiveInjection::Step step) { return os << rawName(step); }

}  // namespace morvelt::app
