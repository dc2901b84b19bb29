/*
 * Gives each state of the accessibility switch a fixed word.
 */
#include "Platform/Session/AccessibilityStatus.h"

namespace morvelt {

std::string_view caseName(AccessibilityStatus::State state) noexcept {
  switch (state) {
    case AccessibilityStatus::State::unknown: return "unknown";
    case AccessibilityStatus::State::off: return "off";
    case AccessibilityStatus::State::on: return "on";
  }
  // Reached only by a value outside the enumerators, such as 3.
  return "?";
}

}  // namespace morvelt
