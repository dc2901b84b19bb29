#include "MorveltApp/Console/ConsoleDispatch.h"

#include "MorveltApp/Console/AccessibilityCheckMode.h"
#include "MorveltApp/Console/CaretCheckMode.h"
#include "MorveltApp/Console/CheckMode.h"
#include "MorveltApp/Console/ChordProbeMode.h"
#include "MorveltApp/Console/ClipCheckMode.h"
#include "MorveltApp/Console/LocalisationCheckMode.h"
#include "MorveltApp/Console/LoginCheckMode.h"
#include "MorveltApp/Console/RenderScreensMode.h"
#include "MorveltApp/Console/RulesMode.h"
#include "MorveltApp/Console/SelectionCheckMode.h"
#include "MorveltApp/Console/SimulateMode.h"
#include "MorveltApp/Console/TapCheckMode.h"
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
    case ConsoleMode::rules: return runRules(rest, out, RulesEnvironment::system());
    case ConsoleMode::clipCheck: return runClipCheck(rest, out, ClipCheckEnvironment::system());
    case ConsoleMode::loginCheck: return runLoginCheck(rest, out, LoginCheckEnvironment::system());
    case ConsoleMode::tapCheck: return runTapCheck(values, out, TapCheckEnvironment::system());
    case ConsoleMode::l10nCheck: return runLocalisationCheck(out, LocalisationEnvironment::system());
    case ConsoleMode::selectionCheck: return runSelectionCheck(rest, out, SelectionCheckEnvironment::system());
    case ConsoleMode::chordProbe: return runChordProbe(rest, out, ChordProbeEnvironment::system());
    // These need the application's windows.
    case ConsoleMode::a11yCheck: return runAccessibilityCheck(out, AccessibilityCheckEnvironment::system());
    case ConsoleMode::renderScreens: return runRenderScreens(rest, out);
    case ConsoleMode::caretCheck: return runCaretCheck(rest, out, CaretCheckEnvironment::system());
  }
  return notBuilt(mode, out);
}

}  // namespace morvelt::console
