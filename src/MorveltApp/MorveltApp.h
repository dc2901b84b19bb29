#pragma once
// The application module's entry: makes the process values (the build label and the live
// tap) once, then either runs the developer console mode that the first argument names
// (Console/ConsoleDispatch.h) or starts the desktop application.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/LiveTap.h"

namespace morvelt::entry {

// The gettext domain of the application module's user texts.
inline constexpr const char* domain = "Morvelt_MorveltApp";

// Everything main does short of ending the process: makes the process values from the label
// ("dev" when none is given) and the live tap, then runs the console mode or the application;
// gives the exit status. `arguments` are the command-line arguments without the program path.
int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
        console::ConsoleOutput& out);

// The process entry: `run` on standard output, then the process ends with its status.
// Call once, on the main thread, before anything else of the application module.
[[noreturn]] void main(std::vector<std::string> arguments, std::optional<std::string> tier,
                       std::shared_ptr<app::LiveTap> liveTap);

}  // namespace morvelt::entry
