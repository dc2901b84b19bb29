#include "KeyTapCore/CaretProbe.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::keytap {

std::string_view InjectionConfidence::name() const noexcept {
  switch (level_) {
    case Level::high: return "high";
    case Level::medium: return "medium";
    case Level::abort: return "abort";
  }
  return "";
}

InjectionConfidence InjectionConfidence::judge(const Caret& caret, const std::optional<std::string>& trailing,
                                               std::string_view expected, std::optional<bool> sameElement,
                                               std::chrono::nanoseconds age, bool invalidated,
                                               bool routedThroughSelection) {
  if (invalidated || expected.empty()) return abort;
  if (caret.kind == Caret::Kind::selection) return abort;
  if (sameElement == false) return abort;
  if (caret.kind == Caret::Kind::caret) {
    if (trailing && unicode::canonicallyEqual(*trailing, expected)) return high;
    if (!routedThroughSelection) return abort;
  }
  return age <= mediumWindow ? medium : abort;
}

InjectionConfidence InjectionConfidence::required(AppPolicyBits policy) noexcept {
  return policy.contains(AppPolicyBits::unknownApp) ? high : medium;
}

bool InjectionConfidence::meets(InjectionConfidence requiredLevel) const noexcept {
  switch (level_) {
    case Level::abort: return false;
    case Level::high: return true;
    case Level::medium: return requiredLevel.level_ != Level::high;
  }
  return false;
}

bool InjectionConfidence::caretUnverifiable(AppPolicyBits policy, const Caret& caret, std::optional<bool> sameElement,
                                            bool elementFound) noexcept {
  return (policy & AppPolicyBits(0x0B)) == AppPolicyBits::unknownApp && elementFound &&
         (caret.kind == Caret::Kind::unavailable || caret.kind == Caret::Kind::zeroZero) && sameElement != false;
}

std::string_view rawValue(CaretProbe::AXPath path) noexcept {
  switch (path) {
    case CaretProbe::AXPath::systemWide: return "systemWide";
    case CaretProbe::AXPath::perApplication: return "perApplication";
    case CaretProbe::AXPath::neither: return "neither";
  }
  return "";
}

std::optional<CaretProbe::AXPath> axPath(std::string_view raw) noexcept {
  for (auto p : {CaretProbe::AXPath::systemWide, CaretProbe::AXPath::perApplication, CaretProbe::AXPath::neither}) {
    if (rawValue(p) == raw) return p;
  }
  return std::nullopt;
}

std::optional<AXElement> CaretProbe::lookup(std::optional<std::int32_t> pid) {
  if (auto e = ax_.focusedElement(std::nullopt, messagingTimeout)) {
    lastAXPath_ = AXPath::systemWide;
    return *e;
  }
  if (pid) {
    if (auto e = ax_.focusedElement(*pid, messagingTimeout)) {
      lastAXPath_ = AXPath::perApplication;
      return *e;
    }
  }
  lastAXPath_ = AXPath::neither;
  return std::nullopt;
}

bool CaretProbe::anchorToFocused(std::optional<std::int32_t> pid) {
  anchor_ = lookup(pid);
  return anchor_.has_value();
}

CaretProbe::Reading CaretProbe::read(std::int64_t span, std::optional<std::int32_t> pid, std::int64_t afterSpan) {
  using Caret = InjectionConfidence::Caret;
  lastCaret_.reset();
  const std::optional<AXElement> element = lookup(pid);
  if (span < 1 || !ax_.isProcessTrusted() || !element) return {Caret::unavailable(), std::nullopt, std::nullopt};
  if (anchor_ && *element != *anchor_) return {Caret::unavailable(), std::nullopt, false};
  const std::optional<bool> same = anchor_ ? std::optional(true) : std::nullopt;
  auto read = ax_.selectionAndTextBefore(*element, span, messagingTimeout, afterSpan);
  if (!read) return {Caret::unavailable(), std::nullopt, same};
  if (read.value().terminal) return {Caret::unavailable(), std::nullopt, same, true};
  if (read.value().control) return {Caret::unavailable(), std::nullopt, same, false, true};
  const AXRange range = read.value().selection;
  if (range.location == 0 && range.length == 0) return {Caret::zeroZero(), std::nullopt, same};
  if (range.length > 0) return {Caret::selection(range.length), std::nullopt, same};
  if (const auto owner = ax_.pid(*element); owner && *owner > 0) {
    lastCaret_ = SelectionSnapshot{*owner, std::string(), *element, range};
  }
  return {Caret::at(range.location), std::move(read.value().before), same, false, false, std::move(read.value().after)};
}

namespace RevertGuard {

std::string_view name(Verdict verdict) noexcept {
  switch (verdict) {
    case Verdict::safe: return "safe";
    case Verdict::textChanged: return "textChanged";
    case Verdict::unverifiable: return "unverifiable";
    case Verdict::tooLate: return "tooLate";
    case Verdict::wrongApplication: return "wrongApplication";
  }
  return "";
}

Verdict judge(std::string_view expected, const std::optional<std::string>& seenBeforeCaret, std::int32_t appliedPID,
              std::optional<std::int32_t> frontPID, std::int64_t age, std::int64_t window) {
  if (!frontPID || *frontPID != appliedPID) return Verdict::wrongApplication;
  if (expected.empty()) return Verdict::textChanged;
  if (!seenBeforeCaret) return age > window ? Verdict::tooLate : Verdict::unverifiable;
  return unicode::canonicallyEqual(*seenBeforeCaret, expected) ? Verdict::safe : Verdict::textChanged;
}

}  // namespace RevertGuard
}  // namespace morvelt::keytap
