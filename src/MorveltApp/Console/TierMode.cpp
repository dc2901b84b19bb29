#include "MorveltApp/Console/TierMode.h"

namespace morvelt::console {

int runTier(const app::ProcessValues& values, ConsoleOutput& out) {
  out.line(values.tier);
  return exitCode(ConsoleStatus::ranToEnd);
}

}  // namespace morvelt::console
