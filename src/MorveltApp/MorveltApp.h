#pragma once
// The application module's process entry: keeps the process-wide values, then either runs
// the developer console mode that the first argument names or starts the desktop application.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Console.h"
#include "MorveltApp/LiveTap.h"

namespace morvelt::app {

enum class ConsoleMode : std::uint8_t {
  simulate,
  rules,
  check,
  tier,
  chordProbe,
  clipCheck,
  loginCheck,
  tapCheck,
  a11yCheck,
  l10nCheck,
  renderScreens,
  caretCheck,
  selectionCheck,
};

struct ConsoleSwitch {
  std::string_view option;
  ConsoleMode mode;
};

// The option words, in the order the first argument is compared with them.
inline constexpr std::array<ConsoleSwitch, 13> consoleSwitches{{
    {"--simulate", ConsoleMode::simulate},
    {"--rules", ConsoleMode::rules},
    {"--check", ConsoleMode::check},
    {"--tier", ConsoleMode::tier},
    {"--chord-probe", ConsoleMode::chordProbe},
    {"--clip-check", ConsoleMode::clipCheck},
    {"--login-check", ConsoleMode::loginCheck},
    {"--tap-check", ConsoleMode::tapCheck},
    {"--a11y-check", ConsoleMode::a11yCheck},
    {"--l10n-check", ConsoleMode::l10nCheck},
    {"--render-screens", ConsoleMode::renderScreens},
    {"--caret-check", ConsoleMode::caretCheck},
    {"--selection-check", ConsoleMode::selectionCheck},
}};

namespace MorveltApp {

// The gettext domain of the application module's user texts.
inline constexpr const char* domain = "Morvelt_MorveltApp";

// The console mode the first argument names (whole-text, case-sensitive equality); nothing
// when there is no argument or it names none, which starts the application.
[[nodiscard]] std::optional<ConsoleMode> consoleMode(std::span<const std::string> arguments);

// Runs one console mode with the arguments after its option word; gives its exit status.
int runConsoleMode(ConsoleMode mode, std::span<const std::string> rest, ConsoleOutput& out);

// Everything main does short of ending the process: keeps the label (when given) and the live
// tap, then runs the console mode or the application; gives the exit status.
// `arguments` are the command-line arguments without the program path.
int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<LiveTap> liveTap,
        ConsoleOutput& out);

// The process entry: `run` on standard output, then the process ends with its status.
// Call once, on the main thread, before anything else of the application module.
[[noreturn]] void main(std::vector<std::string> arguments, std::optional<std::string> tier,
                       std::shared_ptr<LiveTap> liveTap);

}  // namespace MorveltApp
}  // namespace morvelt::app
