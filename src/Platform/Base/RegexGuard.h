#pragma once
// Bounds the work of one ICU regular-expression matcher, so that a pattern that backtracks
// without end (a user's pattern, a copied text) cannot hold its thread: ICU's own time limit
// on each match attempt, and a check of a stop flag and a deadline while it matches and while
// it moves from one start position to the next.

#include <atomic>
#include <chrono>
#include <cstdint>

#include <unicode/regex.h>

namespace morvelt::regex {

class RegexGuard {
 public:
  using Clock = std::chrono::steady_clock;

  // ICU's limit on one match attempt, in its engine's steps (about a tenth of a millisecond
  // each): a backstop for a caller that sets neither a flag nor a deadline.
  static constexpr std::int32_t defaultTimeLimitSteps = 5000;

  // Stops once `cancel` (when given) is set or once `deadline` has passed.
  explicit RegexGuard(const std::atomic<bool>* cancel, Clock::time_point deadline = Clock::time_point::max(),
                      std::int32_t timeLimitSteps = defaultTimeLimitSteps) noexcept
      : cancel_(cancel), deadline_(deadline), timeLimitSteps_(timeLimitSteps) {}
  RegexGuard(const RegexGuard&) = delete;
  RegexGuard& operator=(const RegexGuard&) = delete;

  // Installs the checks on a matcher, which must not outlive the guard. False when ICU
  // refused them (the matcher must then not be used).
  bool install(icu::RegexMatcher& matcher) const;

  // Whether a failed match was stopped by a limit (the time limit, the flag or the deadline,
  // or the backtracking stack) rather than by a fault of the pattern or the text.
  static bool stoppedByLimit(UErrorCode status) noexcept;

  // Whether the work should stop now.
  [[nodiscard]] bool shouldStop() const noexcept;

 private:
  const std::atomic<bool>* cancel_;
  Clock::time_point deadline_;
  std::int32_t timeLimitSteps_;
};

}  // namespace morvelt::regex
