/*
 * Maps a step to its enumerator's name through a switch; a value outside the four enumerators
 * falls through to "?".
 */
#include "MorveltApp/Core/Onboarding/Onboarding.h"

namespace morvelt::app {

std::string_view caseName(Onboarding::Step step) noexcept {
  switch (step) {
    case Onboarding::Step::welcomeAndModules: return "welcomeAndModules";
    case Onboarding::Step::liveDemo: return "liveDemo";
    case Onboarding::Step::hotkeys: return "hotkeys";
    case Onboarding::Step::done: return "done";
  }
  return "?";
}

}  // namespace morvelt::app
