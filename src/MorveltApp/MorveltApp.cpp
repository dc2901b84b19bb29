#include "MorveltApp/MorveltApp.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "MorveltApp/AppDelegate.h"
#include "MorveltApp/EngineConsole.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app::MorveltApp {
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

// The desktop application (tray, menus, windows) is not part of this build yet.
int startApplication() {
  const std::string text = l10n::localized(
      domain, "The Morvelt desktop application is not available in this build yet; run a console mode such as --tier.");
  std::fprintf(stderr, "%s\n", text.c_str());
  return EXIT_FAILURE;
}

}  // namespace

std::optional<ConsoleMode> consoleMode(std::span<const std::string> arguments) {
  if (arguments.empty()) return std::nullopt;
  for (const auto& s : consoleSwitches) {
    if (arguments.front() == s.option) return s.mode;
  }
  return std::nullopt;
}

int runConsoleMode(ConsoleMode mode, std::span<const std::string> rest, ConsoleOutput& out) {
  switch (mode) {
    case ConsoleMode::simulate:
      return runSimulate(rest, out, EngineConsoleEnvironment::system());
    case ConsoleMode::check:
      return runCheck(rest, out, EngineConsoleEnvironment::system());
    case ConsoleMode::tier:
      out.line(AppDelegate::tier);
      return exitCode(ConsoleStatus::ranToEnd);
    case ConsoleMode::rules:
    case ConsoleMode::chordProbe:
    case ConsoleMode::clipCheck:
    case ConsoleMode::loginCheck:
    case ConsoleMode::tapCheck:
    case ConsoleMode::a11yCheck:
    case ConsoleMode::l10nCheck:
    case ConsoleMode::renderScreens:
    case ConsoleMode::caretCheck:
    case ConsoleMode::selectionCheck:
      return notBuilt(mode, out);
  }
  return notBuilt(mode, out);
}

int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<LiveTap> liveTap,
        ConsoleOutput& out) {
  if (tier) AppDelegate::tier = std::move(*tier);
  AppDelegate::liveTap = std::move(liveTap);
  if (const auto mode = consoleMode(arguments)) return runConsoleMode(*mode, arguments.subspan(1), out);
  return startApplication();
}

void main(std::vector<std::string> arguments, std::optional<std::string> tier, std::shared_ptr<LiveTap> liveTap) {
  std::setlocale(LC_ALL, "");
  StandardOutput out;
  const int status = run(arguments, std::move(tier), std::move(liveTap), out);
  std::exit(status);
}

}  // namespace morvelt::app::MorveltApp
