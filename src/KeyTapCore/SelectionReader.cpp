#include "KeyTapCore/SelectionReader.h"

#include <algorithm>

#include "Platform/Base/Unicode.h"

namespace morvelt::keytap {
namespace {

// The budget of a snapshot: the time-out of the next step, or nothing when less than a
// millisecond is left.
class Budget {
 public:
  Budget(const Clock& clock, std::optional<std::uint64_t> budget)
      : clock_(clock), deadline_(budget ? std::optional(clock.uptimeNanoseconds() + *budget) : std::nullopt) {}
  [[nodiscard]] std::optional<float> nextTimeout() const {
    if (!deadline_) return SelectionReader::messagingTimeout;
    const std::uint64_t now = clock_.uptimeNanoseconds();
    if (now >= *deadline_) return std::nullopt;
    const std::uint64_t remaining = *deadline_ - now;
    if (remaining <= 999'999) return std::nullopt;
    return std::min(static_cast<float>(static_cast<double>(remaining) / 1e9), SelectionReader::messagingTimeout);
  }

 private:
  const Clock& clock_;
  std::optional<std::uint64_t> deadline_;
};

}  // namespace

std::string_view name(SelectionReadFailure failure) noexcept {
  switch (failure) {
    case SelectionReadFailure::notTrusted: return "notTrusted";
    case SelectionReadFailure::noFocus: return "noFocus";
    case SelectionReadFailure::notText: return "notText";
    case SelectionReadFailure::emptySelection: return "emptySelection";
    case SelectionReadFailure::targetChanged: return "targetChanged";
    case SelectionReadFailure::unverifiableSelection: return "unverifiableSelection";
    case SelectionReadFailure::timedOut: return "timedOut";
  }
  return "";
}

std::string_view name(CaretReadFailure failure) noexcept {
  switch (failure) {
    case CaretReadFailure::atStart: return "atStart";
    case CaretReadFailure::notACaret: return "notACaret";
    case CaretReadFailure::unreadable: return "unreadable";
  }
  return "";
}

const std::set<std::string, std::less<>>& SelectionReader::textRoles() {
  static const std::set<std::string, std::less<>> roles = {"AXTextField", "AXTextArea", "AXComboBox", "AXSearchField"};
  return roles;
}

std::optional<AXElement> SelectionReader::focusedElement(std::optional<std::int32_t> fallbackPID, float timeout) {
  if (auto e = ax_.focusedElement(std::nullopt, timeout)) return *e;
  if (fallbackPID) {
    if (auto e = ax_.focusedElement(*fallbackPID, timeout)) return *e;
  }
  return std::nullopt;
}

Result<std::string, SelectionReadFailure> SelectionReader::classify(AXRange range,
                                                                    const std::optional<std::string>& selectedText,
                                                                    bool allowingCaret) {
  using F = SelectionReadFailure;
  if (range.location < 0 || range.length < 0) return fail(F::unverifiableSelection);
  if (range.length == 0) {
    if (selectedText && !selectedText->empty()) return fail(F::unverifiableSelection);
    if (allowingCaret) return std::string();
    return fail(F::emptySelection);
  }
  if (!selectedText) return fail(F::notText);
  if (!selectedText->empty() && static_cast<std::int64_t>(unicode::utf16Length(*selectedText)) == range.length) {
    return *selectedText;
  }
  return fail(F::unverifiableSelection);
}

Result<SelectionSnapshot, SelectionReadFailure> SelectionReader::selectionSnapshot(
    std::int32_t expectedPID, bool perApplicationFallback, bool allowingCaret, std::optional<std::uint64_t> budget) {
  using F = SelectionReadFailure;
  if (!ax_.isProcessTrusted()) return fail(F::notTrusted);
  const Budget clock(clock_, budget);
  const std::optional<std::int32_t> fallback = perApplicationFallback ? std::optional(expectedPID) : std::nullopt;

  auto timeout = clock.nextTimeout();
  if (!timeout) return fail(F::timedOut);
  const std::optional<AXElement> element = focusedElement(fallback, *timeout);
  if (!element) return fail(F::noFocus);

  const auto pid = ax_.pid(*element);
  if (!pid || *pid < 1) return fail(F::noFocus);
  if (*pid != expectedPID) return fail(F::targetChanged);

  if (!(timeout = clock.nextTimeout())) return fail(F::timedOut);
  const auto role = ax_.role(*element, *timeout);
  if (!role) return fail(role.error() == AXError::cannotComplete ? F::timedOut : F::notText);
  if (!textRoles().contains(*role)) return fail(F::notText);

  if (!(timeout = clock.nextTimeout())) return fail(F::timedOut);
  const auto range = ax_.selectedRange(*element, *timeout);
  if (!range) return fail(range.error() == AXError::cannotComplete ? F::timedOut : F::unverifiableSelection);

  if (!(timeout = clock.nextTimeout())) return fail(F::timedOut);
  std::optional<std::string> selected;
  if (auto t = ax_.selectedText(*element, *timeout)) {
    selected = std::move(*t);
  } else if (t.error() == AXError::cannotComplete) {
    return fail(F::timedOut);
  }

  auto text = classify(*range, selected, allowingCaret);
  if (!text) return fail(text.error());

  if (!(timeout = clock.nextTimeout())) return fail(F::timedOut);
  const auto again = ax_.selectedRange(*element, *timeout);
  if (!again || *again != *range) return fail(F::unverifiableSelection);

  if (!(timeout = clock.nextTimeout())) return fail(F::timedOut);
  const std::optional<AXElement> stillFocused = focusedElement(fallback, *timeout);
  if (!stillFocused || *stillFocused != *element) return fail(F::unverifiableSelection);

  return SelectionSnapshot{*pid, std::move(*text), *element, *range};
}

bool SelectionReader::selectionStillMatches(const SelectionSnapshot& snapshot) {
  if (!ax_.isProcessTrusted()) return false;
  auto element = ax_.focusedElement(std::nullopt, messagingTimeout);
  if (!element) return false;
  const auto pid = ax_.pid(*element);
  if (!pid || *pid != snapshot.pid || *element != snapshot.element) return false;
  const auto range = ax_.selectedRange(*element, messagingTimeout);
  if (!range) return false;
  const auto text = ax_.selectedText(*element, messagingTimeout);
  if (!text) return false;
  const auto again = ax_.selectedRange(*element, messagingTimeout);
  if (!again || *again != *range) return false;
  auto stillFocused = ax_.focusedElement(std::nullopt, messagingTimeout);
  if (!stillFocused || *stillFocused != *element || *range != snapshot.range) return false;
  // Same code units: no normalisation, a precomposed and a decomposed letter differ.
  return *text == snapshot.text;
}

std::optional<SelectionSnapshot> SelectionReader::selectionIn(const SelectionSnapshot& known, std::uint64_t budget) {
  const Budget clock(clock_, budget);
  auto timeout = clock.nextTimeout();
  if (!timeout) return std::nullopt;
  auto read = ax_.selectedRangeAndText(known.element, *timeout);
  if (!read) return std::nullopt;
  auto& [range, text] = read.value();
  if (range.location < 0 || range.length < 0 || (range.length == 0 && !text.empty())) return std::nullopt;
  return SelectionSnapshot{known.pid, std::move(text), known.element, range};
}

Result<TextBeforeCaret, CaretReadFailure> SelectionReader::readBeforeCaretWindow(std::int64_t length) {
  using F = CaretReadFailure;
  if (length < 1 || !ax_.isProcessTrusted()) return fail(F::unreadable);
  auto element = ax_.focusedElement(std::nullopt, messagingTimeout);
  if (!element) return fail(F::unreadable);
  const auto range = ax_.selectedRange(*element, messagingTimeout);
  if (!range || range->location < 0 || range->length < 0) return fail(F::unreadable);
  if (range->length > 0) return fail(F::notACaret);
  if (range->location == 0) return fail(F::atStart);
  const std::int64_t n = std::min(range->location, length);
  const auto text = ax_.stringForRange(*element, AXRange{range->location - n, n}, messagingTimeout);
  if (!text) return fail(F::unreadable);
  TextBeforeCaret window;
  window.text = *text;
  window.answeredInFull = static_cast<std::int64_t>(unicode::utf16Length(*text)) >= n;
  window.reachesFieldStart = window.answeredInFull && range->location <= length;
  return window;
}

Result<std::string, CaretReadFailure> SelectionReader::readBeforeCaret(std::int64_t length) {
  auto window = readBeforeCaretWindow(length);
  if (!window) return fail(window.error());
  return std::move(window->text);
}

std::optional<std::string> SelectionReader::textBeforeCaret(std::int64_t length) {
  auto text = readBeforeCaret(length);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<std::int32_t> SelectionReader::focusedApplicationPID(float timeout) {
  auto pid = ax_.focusedApplicationPID(timeout);
  if (!pid || *pid <= 0) return std::nullopt;
  return *pid;
}

std::optional<std::string> SelectionReader::focusedRole(std::optional<std::int32_t> pid) {
  auto element = focusedElement(pid, messagingTimeout);
  if (!element) return std::nullopt;
  auto role = ax_.role(*element, messagingTimeout);
  if (!role) return std::nullopt;
  return std::move(*role);
}

AXError SelectionReader::focusedElementStatus(std::optional<std::int32_t> pid) {
  auto first = ax_.focusedElement(std::nullopt, messagingTimeout);
  if (first) return AXError::success;
  if (!pid) return first.error();
  auto second = ax_.focusedElement(*pid, AccessibilityReader::defaultTimeout);
  return second ? AXError::success : second.error();
}

}  // namespace morvelt::keytap
