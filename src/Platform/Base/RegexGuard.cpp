#include "Platform/Base/RegexGuard.h"

namespace morvelt::regex {
namespace {

// ICU calls these periodically while it matches (about every tenth of a millisecond) and each
// time a find moves on to the next start position.
UBool U_CALLCONV keepMatching(const void* context, int32_t) {
  return !static_cast<const RegexGuard*>(context)->shouldStop();
}

UBool U_CALLCONV keepFinding(const void* context, int64_t) {
  return !static_cast<const RegexGuard*>(context)->shouldStop();
}

}  // namespace

bool RegexGuard::install(icu::RegexMatcher& matcher) const {
  UErrorCode status = U_ZERO_ERROR;
  matcher.setMatchCallback(keepMatching, this, status);
  matcher.setFindProgressCallback(keepFinding, this, status);
  matcher.setTimeLimit(timeLimitSteps_, status);
  return U_SUCCESS(status);
}

bool RegexGuard::stoppedByLimit(UErrorCode status) noexcept {
  return status == U_REGEX_TIME_OUT || status == U_REGEX_STOPPED_BY_CALLER || status == U_REGEX_STACK_OVERFLOW;
}

bool RegexGuard::shouldStop() const noexcept {
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return true;
  return deadline_ != Clock::time_point::max() && Clock::now() >= deadline_;
}

}  // namespace morvelt::regex
