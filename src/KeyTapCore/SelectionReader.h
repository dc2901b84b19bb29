#pragma once
// The one place that reads the focused text element of another application through
// Accessibility: the selected range and text, the text before the caret, the focused
// application and the focused element's role. It never writes; every read is bounded by a
// messaging time-out, and a selection snapshot can also be bounded by an overall budget.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/Result.h"

namespace morvelt::keytap {

// A verified selection in one element. The range counts UTF-16 units of the element's text.
struct SelectionSnapshot {
  std::int32_t pid = 0;
  std::string text;  // empty for a bare caret
  AXElement element;
  AXRange range;
  friend bool operator==(const SelectionSnapshot&, const SelectionSnapshot&) = default;
};

enum class SelectionReadFailure : std::uint8_t {
  notTrusted,
  noFocus,
  notText,
  emptySelection,
  targetChanged,
  unverifiableSelection,
  timedOut,
};
std::string_view name(SelectionReadFailure failure) noexcept;

struct TextBeforeCaret {
  std::string text;
  bool reachesFieldStart = false;
  bool answeredInFull = false;
  friend bool operator==(const TextBeforeCaret&, const TextBeforeCaret&) = default;
};

enum class CaretReadFailure : std::uint8_t { atStart, notACaret, unreadable };
std::string_view name(CaretReadFailure failure) noexcept;

class SelectionReader {
 public:
  static constexpr float messagingTimeout = 0.25f;
  static constexpr float focusedApplicationTimeout = 0.05f;
  // "AXTextField", "AXTextArea", "AXComboBox", "AXSearchField".
  static const std::set<std::string, std::less<>>& textRoles();

  SelectionReader(AccessibilityReader& ax, const Clock& clock) : ax_(ax), clock_(clock) {}

  // The focused element's selection, checked twice so that a selection that moves while it is
  // read is never reported. `budget` bounds the whole read (nanoseconds).
  Result<SelectionSnapshot, SelectionReadFailure> selectionSnapshot(std::int32_t expectedPID,
                                                                    bool perApplicationFallback, bool allowingCaret,
                                                                    std::optional<std::uint64_t> budget);
  // The same element still has focus with the same range and the same UTF-16 text.
  bool selectionStillMatches(const SelectionSnapshot& snapshot);
  // The selection of the element a snapshot was read from, now: its range and selected text,
  // read from that element alone (a few requests where a whole snapshot takes a dozen), for a
  // field watched a key at a time. Whether it still has the focus is not asked.
  std::optional<SelectionSnapshot> selectionIn(const SelectionSnapshot& known, std::uint64_t budget);
  std::optional<std::string> textBeforeCaret(std::int64_t length);
  Result<std::string, CaretReadFailure> readBeforeCaret(std::int64_t length);
  // Up to `length` UTF-16 units ending at the caret.
  Result<TextBeforeCaret, CaretReadFailure> readBeforeCaretWindow(std::int64_t length);
  std::optional<std::int32_t> focusedApplicationPID(float timeout);
  std::optional<std::string> focusedRole(std::optional<std::int32_t> pid);
  AXError focusedElementStatus(std::optional<std::int32_t> pid);

  // What a range and the selected text read together mean.
  static Result<std::string, SelectionReadFailure> classify(AXRange range,
                                                            const std::optional<std::string>& selectedText,
                                                            bool allowingCaret);

 private:
  std::optional<AXElement> focusedElement(std::optional<std::int32_t> fallbackPID, float timeout);

  AccessibilityReader& ax_;
  const Clock& clock_;
};

}  // namespace morvelt::keytap
