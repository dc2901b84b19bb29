#pragma once
// The console modes by their option words: which mode the first argument names, and running
// it with the process values (modes this build does not carry say so and end with status 1).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/ProcessValues.h"

namespace morvelt::console {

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

// The console mode the first argument names (whole-text, case-sensitive equality); nothing
// when there is no argument or it names none.
[[nodiscard]] std::optional<ConsoleMode> consoleMode(std::span<const std::string> arguments);

// What the first argument asks for when it names no mode: nothing (no argument: the
// application starts), the list of modes ("--help", "-h"), or something that is no mode (a
// mistyped one, with or without its dashes: the list, and the process ends with status 2).
enum class ConsoleRequest : std::uint8_t { none, help, unknown };
[[nodiscard]] ConsoleRequest consoleRequest(std::span<const std::string> arguments);

// The usage line and every mode with its arguments and what it does, as the README lists them,
// in the interface language.
void printModes(ConsoleOutput& out);
// That the argument is no mode, then the modes.
void printUnknown(std::string_view argument, ConsoleOutput& out);

// Runs one console mode with the arguments after its option word; gives its exit status. The
// report is in Ukrainian, whatever the interface language.
int runConsoleMode(ConsoleMode mode, std::span<const std::string> rest, const app::ProcessValues& values,
                   ConsoleOutput& out);

}  // namespace morvelt::console
