/*
 * Turns the first command-line argument into a console mode and runs it. The lookup and the
 * classification are separate steps: consoleMode matches the argument against consoleSwitches, and
 * consoleRequest tells no argument, a plea for help and a mistyped word apart. The second does no
 * mode lookup, so it has meaning once the first has found nothing. The two printing functions
 * write the list of modes in the interface language, while runConsoleMode hands over to the chosen
 * mode, mostly under a Ukrainian language scope, and returns the status that mode gives.
 */
#include "MorveltApp/Console/ConsoleDispatch.h"

#include <optional>
#include <vector>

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
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::console {
namespace {

std::string_view optionWord(ConsoleMode mode) {
  // The reverse of the lookup in consoleMode. The view returned points at a literal in the
  // constexpr table, so it stays valid after the call; a mode without a row there gives an empty
  // view.
  for (const auto& s : consoleSwitches) {
    if (s.mode == mode) return s.option;
  }
  return {};
}

// The usage of every mode, in the order the README lists them, with --tier and the help last,
// in the interface language (the modes themselves report in Ukrainian).
struct ModeUsage {
  // The option word with its arguments. Calls that hold a translatable word, such as a placeholder
  // for a text or a folder, go through the catalog; those made of fixed words alone stay plain
  // literals.
  std::string call;
  std::string what;
};
std::vector<ModeUsage> modeUsages() {
  using l10n::localized;
  const char* d = app::textDomain;
  // This list is written by hand and is not built from consoleSwitches, whose order differs. A
  // mode added to that table is recognised at once but stays out of the help until it gets a row
  // here.
  return {
      {localized(d, "--simulate <word>…"),
       localized(d, "types each word in the other layout and counts what comes back")},
      {localized(d, "--check [--active <layout>] [--ladder] <text>…"),
       localized(d, "what the corrector makes of a text on your layouts")},
      {localized(d, "--rules [--clear | --drill <text>]"), localized(d, "the learned word rules")},
      {"--clip-check [--watch]", localized(d, "the encrypted clipboard history (--watch follows new copies)")},
      {"--tap-check", localized(d, "whether live correction can listen to the keyboard, read and type here")},
      {"--login-check [on | off]", localized(d, "the autostart entry")},
      {"--l10n-check", localized(d, "whether every text would show in Ukrainian")},
      {localized(d, "--selection-check [--runs N] [--length N] [--out <file>]"),
       localized(d, "whether the application in front reports a selection")},
      {localized(d, "--caret-check [--after <s>] [--bundle <id>] [--enable-ax] [--out <file>]"),
       localized(d, "what the accessibility bus tells of the caret in front")},
      {localized(d, "--chord-probe [--trials N] [--gaps <ms,…>] [--out <folder>]"),
       localized(d, "the pause after the selection chord")},
      {"--a11y-check", localized(d, "keyboard and screen-reader checks of Morvelt’s own windows")},
      {localized(d, "--render-screens <folder> [--language uk|en]"),
       localized(d, "pictures of every screen, both themes, Ukrainian and English")},
      {"--tier", localized(d, "the build’s label")},
      {"--help, -h", localized(d, "this list")},
      {localized(d, "(no arguments)"),
       localized(d, "the application in the panel’s tray; started again, it opens its settings")},
  };
}

// A console mode that this build does not carry yet.
int notBuilt(ConsoleMode mode, ConsoleOutput& out) {
  out.line(std::string(optionWord(mode)) + ": цей режим у цій збірці ще не реалізовано");
  return exitCode(ConsoleStatus::failed);
}

}  // namespace

std::optional<ConsoleMode> consoleMode(std::span<const std::string> arguments) {
  if (arguments.empty()) return std::nullopt;
  // The whole argument must equal the option word, so "--check" names a mode while "--Check" and
  // "--check=text" do not. Later arguments are not looked at: a mode's word in second place is
  // just an argument.
  for (const auto& s : consoleSwitches) {
    if (arguments.front() == s.option) return s.mode;
  }
  return std::nullopt;
}

ConsoleRequest consoleRequest(std::span<const std::string> arguments) {
  if (arguments.empty()) return ConsoleRequest::none;
  const std::string& first = arguments.front();
  // A valid mode word is not singled out here: "--simulate" would come back as unknown. That is
  // why consoleMode has to be asked before this function.
  if (first == "--help" || first == "-h") return ConsoleRequest::help;
  // The command line is ours alone (the toolkit is handed none of it), and the desktop starts
  // the program without arguments: any other one is a mistyped mode.
  return ConsoleRequest::unknown;
}

void printModes(ConsoleOutput& out) {
  out.line(l10n::localized(app::textDomain, "usage: morvelt [<mode> [<arguments>…]]"));
  out.line(l10n::localized(app::textDomain,
                           "the modes report in Ukrainian and end with status 0, or 1 when something is wrong:"));
  // Two lines for each entry: the call indented by two spaces, its explanation by six.
  for (const auto& mode : modeUsages()) {
    out.line("  " + mode.call);
    out.line("      " + mode.what);
  }
}

void printUnknown(std::string_view argument, ConsoleOutput& out) {
  // The newline added to the text leaves an empty line between the complaint and the usage that
  // follows.
  out.line(l10n::localizedFormat(app::textDomain, "“%@” is no mode of Morvelt", {std::string(argument)}) + "\n");
  printModes(out);
}

int runConsoleMode(ConsoleMode mode, std::span<const std::string> rest, const app::ProcessValues& values,
                   ConsoleOutput& out) {
  // The reports are Ukrainian whole, the texts they take from the program's catalogs (a state,
  // a failure's description) too, whatever the user's language; the localisation check reports
  // on the user's own language, and the renderer draws each screen in both.
  std::optional<l10n::LanguageScope> ukrainian;
  // The optional lets the scope be opened by condition and still live until the function returns.
  // Declared inside the if, it would end before the switch, and the mode would run in the user's
  // language.
  if (mode != ConsoleMode::l10nCheck && mode != ConsoleMode::renderScreens) ukrainian.emplace("uk");
  // There is no default case, so compilers that check enum switches can point out a new enumerator
  // that has no case here. A value that matches none falls through to notBuilt.
  switch (mode) {
    case ConsoleMode::simulate: return runSimulate(rest, out, EngineConsoleEnvironment::system());
    case ConsoleMode::check: return runCheck(rest, out, EngineConsoleEnvironment::system());
    // Modes that are not handed the remaining arguments, such as this one, take no notice of extra
    // words: "--tier abc" runs just like "--tier".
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
