#pragma once
// "--check [--active <layout>] [--ladder] <text>...": runs the selection corrector on the texts
// given against the installed keyboard layouts and prints what it decides (with "--ladder",
// the decision ladder of every token).

#include <span>
#include <string>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/EngineConsole.h"

namespace morvelt::console {

// "--check" with the arguments after the option; gives the exit status.
int runCheck(std::span<const std::string> arguments, ConsoleOutput& out, const EngineConsoleEnvironment& environment);

}  // namespace morvelt::console
