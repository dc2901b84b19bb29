#include "MorveltApp/MorveltApp.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "MorveltApp/Console/ConsoleDispatch.h"
#include "MorveltApp/Core/ProcessValues.h"
#include "Platform/Base/Localization.h"

namespace morvelt::entry {
namespace {

// The desktop application (tray, menus, windows) is not part of this build yet.
int startApplication() {
  const std::string text = l10n::localized(
      domain, "The Morvelt desktop application is not available in this build yet; run a console mode such as --tier.");
  std::fprintf(stderr, "%s\n", text.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
        console::ConsoleOutput& out) {
  app::ProcessValues values;
  if (tier) values.tier = std::move(*tier);
  values.liveTap = std::move(liveTap);
  if (const auto mode = console::consoleMode(arguments)) {
    return console::runConsoleMode(*mode, arguments.subspan(1), values, out);
  }
  return startApplication();
}

void main(std::vector<std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap) {
  std::setlocale(LC_ALL, "");
  console::StandardOutput out;
  const int status = run(arguments, std::move(tier), std::move(liveTap), out);
  std::exit(status);
}

}  // namespace morvelt::entry
