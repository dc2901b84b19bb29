#pragma once
// A scripted accessibility tree for tests and console modes: text elements with a role, a
// text and a selection; a focused element; per-request errors and answer times. Answer times
// advance the given clock, and a request whose answer time exceeds its time-out fails with
// cannotComplete after spending the time-out.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"

namespace morvelt {

class InMemoryAccessibilityReader final : public AccessibilityReader {
 public:
  enum class Request : std::uint8_t {
    focusedElement,
    focusedApplication,
    pid,
    role,
    selectedRange,
    selectedText,
    stringForRange,
  };

  struct Element {
    std::int32_t pid = 0;
    std::string role = "AXTextField";
    std::string desktopRole;  // the desktop's name of the role; `role` when empty
    std::string text;         // UTF-8
    AXRange selection;
    // When set, "AXSelectedText" answers this instead of the selected part of `text`.
    std::optional<std::string> selectedTextOverride;
    // When set, "AXStringForRange" answers at most this many UTF-16 units.
    std::optional<std::int64_t> stringForRangeLimit;
  };

  explicit InMemoryAccessibilityReader(InMemoryClock* clock = nullptr) : clock_(clock) {}

  // Scripting.
  bool trusted = true;
  std::map<std::string, Element> elements;           // by identity
  std::optional<std::string> focused;                // system-wide focus
  std::map<std::int32_t, std::string> focusedByApp;  // per-application focus
  std::optional<std::int32_t> focusedApplication;    // "AXFocusedApplication"
  std::map<Request, AXError> errors;                 // every such request fails
  std::map<Request, std::uint64_t> answerNS;         // time each such request takes
  // Called before each request is answered (the request may change the tree).
  std::function<void(Request)> beforeAnswer;

  Element& add(const std::string& identity, Element element) { return elements[identity] = std::move(element); }
  // A text element of a process with its text and selection.
  Element& addField(const std::string& identity, std::int32_t pid, std::string text, AXRange selection,
                    std::string role = "AXTextField") {
    Element e;
    e.pid = pid;
    e.role = std::move(role);
    e.text = std::move(text);
    e.selection = selection;
    return add(identity, std::move(e));
  }
  // Focuses an element system-wide (and sets the focused application to its process).
  void focus(const std::string& identity);
  // Places a bare caret at a UTF-16 location, or selects a range.
  void select(const std::string& identity, AXRange range) { elements.at(identity).selection = range; }
  // Types text at the selection of the focused element, replacing what is selected.
  void typeIntoFocused(std::string_view text);

  [[nodiscard]] int requests(Request r) const {
    auto it = counts_.find(r);
    return it == counts_.end() ? 0 : it->second;
  }
  [[nodiscard]] int totalRequests() const;

  [[nodiscard]] bool isProcessTrusted() const override { return trusted; }
  AXResult<AXElement> focusedElement(std::optional<std::int32_t> applicationPID, float timeout) override;
  AXResult<std::int32_t> focusedApplicationPID(float timeout) override;
  AXResult<std::int32_t> pid(const AXElement& element) override;
  AXResult<std::string> role(const AXElement& element, float timeout) override;
  AXResult<std::string> desktopRole(const AXElement& element, float timeout) override;
  AXResult<AXRange> selectedRange(const AXElement& element, float timeout) override;
  AXResult<std::string> selectedText(const AXElement& element, float timeout) override;
  AXResult<std::string> stringForRange(const AXElement& element, AXRange range, float timeout) override;
  // An element whose desktop role is a terminal's answers as a terminal's screen.
  AXResult<AXCaretText> selectionAndTextBefore(const AXElement& element, std::int64_t span, float timeout,
                                               std::int64_t afterSpan = 0) override;

 private:
  // Counts the request, runs the hook, spends its answer time; an error when it fails.
  std::optional<AXError> begin(Request r, float timeout);
  const Element* find(const AXElement& element) const;

  InMemoryClock* clock_;
  std::map<Request, int> counts_;
};

}  // namespace morvelt
