#include "MorveltApp/Console/ConsoleDispatch.h"

#include "MorveltApp/Console/CheckMode.h"
#include "MorveltApp/Console/SimulateMode.h"
#include "MorveltApp/Console/TierMode.h"

namespace morvelt::console {
namespace {

std::string_view optionWord(ConsoleMode mode) {
  for (const auto& s : consoleSwitches) {
    if (s.mode == mode) return s.option;
  }
  return {};
}

// A console mode that this build does not carry yet.
int notBuilt(ConsoleMode mode, ConsoleOutput& out) {
  out.line(std::string(optionWord(mode)) + ": цей режим у цій збірці ще не реалізовано");
  return exitCode(ConsoleStatus::failed);
}

}  // namespace

std::optional<ConsoleMode> consoleMode(std::span<const std::string> arguments) {
  if (arguments.empty()) return std::nullopt;
  for (const auto& s : consoleSwitches) {
    if (arguments.front() == s.option) return s.mode;
  }
  return std::nullopt;
}

int runConsoleMode(ConsoleMode mode, std::span<const std::string> rest, const app::ProcessValues& values,
                   ConsoleOutput& out) {
  switch (mode) {
    case ConsoleMode::simulate: return runSimulate(rest, out, EngineConsoleEnvironment::system());
    case ConsoleMode::check: return runCheck(rest, out, EngineConsoleEnvironment::system());
    case ConsoleMode::tier: return runTier(values, out);
    case ConsoleMode::rules:
    case ConsoleMode::chordProbe:
    case ConsoleMode::clipCheck:
    case ConsoleMode::loginCheck:
    case ConsoleMode::tapCheck:
    case ConsoleMode::a11yCheck:
    case ConsoleMode::l10nCheck:
    case ConsoleMode::renderScreens:
    case ConsoleMode::caretCheck:
    case ConsoleMode::selectionCheck: return notBuilt(mode, out);
  }
  return notBuilt(mode, out);
}

}  // namespace morvelt::console
