#pragma once
// "--tier": prints the build label.

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/ProcessValues.h"

namespace morvelt::console {

// Prints the label the process was started with; gives the exit status.
int runTier(const app::ProcessValues& values, ConsoleOutput& out);

}  // namespace morvelt::console
