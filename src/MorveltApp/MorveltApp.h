#pragma once
// The application module's entry: makes the process values (the build label and the live
// tap) once, then either runs the developer console mode that the first argument names
// (Console/ConsoleDispatch.h) or starts the desktop application.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/LiveTap.h"
#include "MorveltApp/Core/ProcessValues.h"

namespace morvelt::entry {

// The gettext domain of the application module's user texts.
inline constexpr const char* domain = "Morvelt_MorveltApp";

// Runs the desktop application with the process values and gives its exit status: makes the
// toolkit's application object, the main loop, the views and the desktop facilities, hands
// them to the application object (app::AppDelegate, with an app::AppEnvironment) and runs the
// main loop until the application quits. The executable supplies it, since only the
// executable reaches the desktop.
using ApplicationRunner = std::function<int(const app::ProcessValues&)>;

// Everything main does short of ending the process: makes the process values from the label
// ("dev" when none is given) and the live tap, then runs the console mode the first argument
// names; "--help" or "-h" prints the modes (status 0), any other argument prints them after
// saying it is no mode (status 2); without arguments the application runs through `runner`.
// Gives the exit status. Without a runner the build has no desktop application: that is said
// on standard error, status 1.
// `arguments` are the command-line arguments without the program path.
int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
        console::ConsoleOutput& out, const ApplicationRunner& runner = {});

// The process entry: `run` on standard output, then the process ends with its status (without
// exit's teardown while a thread nobody waits for still works: ThreadLedger).
// Call once, on the main thread, before anything else of the application module.
[[noreturn]] void main(std::vector<std::string> arguments, std::optional<std::string> tier,
                       std::shared_ptr<app::LiveTap> liveTap, ApplicationRunner runner = {});

}  // namespace morvelt::entry
