#include "MorveltApp/MorveltApp.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "MorveltApp/Console/ConsoleDispatch.h"
#include "MorveltApp/Core/ProcessValues.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/TerminationLatch.h"
#include "Platform/Base/ThreadLedger.h"

namespace morvelt::entry {
namespace {

// A build without the desktop application (no runner was handed in).
int noApplication() {
  const std::string text = l10n::localized(
      domain, "The Morvelt desktop application is not available in this build yet; run a console mode such as --tier.");
  std::fprintf(stderr, "%s\n", text.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
        console::ConsoleOutput& out, const ApplicationRunner& runner) {
  app::ProcessValues values;
  if (tier) values.tier = std::move(*tier);
  values.liveTap = std::move(liveTap);
  if (const auto mode = console::consoleMode(arguments)) {
    // A console mode ends on a signal as any command does; the probes that type through a
    // keyboard of their own keep the signals and stop at their next step, the keyboard removed.
    if (*mode != console::ConsoleMode::chordProbe && *mode != console::ConsoleMode::selectionCheck) {
      TerminationLatch::release();
    }
    return console::runConsoleMode(*mode, arguments.subspan(1), values, out);
  }
  switch (console::consoleRequest(arguments)) {
    case console::ConsoleRequest::help:
      console::printModes(out);
      return console::exitCode(console::ConsoleStatus::ranToEnd);
    case console::ConsoleRequest::unknown:
      // A mistyped mode must not start the tray program (or a second copy's settings) unseen.
      console::printUnknown(arguments.front(), out);
      return console::exitCode(console::ConsoleStatus::unusable);
    case console::ConsoleRequest::none: break;
  }
  // Anything else starts the application.
  if (!runner) return noApplication();
  return runner(values);
}

void main(std::vector<std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
          ApplicationRunner runner) {
  // Before anything else, above all before anything is added to the X server: from here to the
  // process's end a termination signal only asks the application to quit in order.
  TerminationLatch::hold();
  std::setlocale(LC_ALL, "");
  console::StandardOutput out;
  const int status = run(arguments, std::move(tier), std::move(liveTap), out, runner);
  ThreadLedger::endProcess(status);
}

}  // namespace morvelt::entry
