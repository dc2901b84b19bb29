#include "MorveltApp/MorveltApp.h"

#include <clocale>
#include <cstdlib>

#include "MorveltApp/Console/ConsoleDispatch.h"
#include "MorveltApp/Core/ProcessValues.h"
#include "MorveltApp/Ui/Shell/QtApplication.h"

namespace morvelt::entry {
namespace {

// The desktop application: the tray, its menu and windows on Qt's event loop.
int startApplication(const app::ProcessValues& values) { return ui::QtApplication::run(values); }

}  // namespace

int run(std::span<const std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap,
        console::ConsoleOutput& out) {
  app::ProcessValues values;
  if (tier) values.tier = std::move(*tier);
  values.liveTap = std::move(liveTap);
  if (const auto mode = console::consoleMode(arguments)) {
    return console::runConsoleMode(*mode, arguments.subspan(1), values, out);
  }
  return startApplication(values);
}

void main(std::vector<std::string> arguments, std::optional<std::string> tier, std::shared_ptr<app::LiveTap> liveTap) {
  std::setlocale(LC_ALL, "");
  console::StandardOutput out;
  const int status = run(arguments, std::move(tier), std::move(liveTap), out);
  std::exit(status);
}

}  // namespace morvelt::entry
