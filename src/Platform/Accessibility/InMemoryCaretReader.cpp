/*
 * Every override notes the process and the call before it looks up its answer, so a read that
 * fails still shows in `calls` and `lastPID`. The pid takes no part in choosing the answer: one
 * script serves all processes.
 */
#include "Platform/Accessibility/InMemoryCaretReader.h"

namespace morvelt {
namespace {

// A set answer may itself be a failure, which lets a script give an error other than
// cannotComplete.
template <class T>
CaretRead<T> scripted(const std::optional<CaretRead<T>>& answer) {
  if (answer) return *answer;
  return fail(AXError::cannotComplete);
}

}  // namespace

CaretRead<CaretRange> InMemoryCaretReader::selectedRange(std::int32_t pid) {
  lastPID = pid;
  calls.emplace_back("selectedRange");
  return scripted(range);
}

CaretRead<AXRect> InMemoryCaretReader::boundsForRange(std::int32_t pid, std::int64_t location, std::int64_t length) {
  lastPID = pid;
  calls.push_back("boundsForRange " + std::to_string(location) + " " + std::to_string(length));
  // The length is recorded but not matched: bounds set for location 4 answer both (4, 1) and (4,
  // 0).
  if (auto it = bounds.find(location); it != bounds.end()) return it->second;
  return fail(AXError::cannotComplete);
}

CaretRead<AXRect> InMemoryCaretReader::lineBounds(std::int32_t pid) {
  lastPID = pid;
  calls.emplace_back("lineBounds");
  return scripted(line);
}

CaretRead<AXRect> InMemoryCaretReader::focusedElementFrame(std::int32_t pid) {
  lastPID = pid;
  calls.emplace_back("focusedElementFrame");
  return scripted(element);
}

CaretRead<AXRect> InMemoryCaretReader::focusedWindowFrame(std::int32_t pid) {
  lastPID = pid;
  calls.emplace_back("focusedWindowFrame");
  return scripted(window);
}

}  // namespace morvelt
