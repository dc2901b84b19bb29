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

// The usage of every mode, in the order the README lists them, with --tier and the help last.
struct ModeUsage {
  std::string_view call;
  std::string_view what;
};
constexpr std::array<ModeUsage, 15> kModes{{
    {"--simulate <слово>…", "набирає кожне слово в іншій розкладці й рахує, що повернулося"},
    {"--check [--active <розкладка>] [--ladder] <текст>…", "що коректор зробить із текстом на ваших розкладках"},
    {"--rules [--clear | --drill <текст>]", "вивчені правила слів"},
    {"--clip-check [--watch]", "зашифрована історія буфера обміну (--watch стежить за новими копіями)"},
    {"--tap-check", "чи може живе виправлення тут чути клавіатуру, читати й друкувати"},
    {"--login-check [on | off]", "запис автозапуску під час входу"},
    {"--l10n-check", "чи кожен текст показувався б українською"},
    {"--selection-check [--runs N] [--length N] [--out <файл>]", "чи повідомляє застосунок спереду про виділення"},
    {"--caret-check [--after <с>] [--bundle <id>] [--enable-ax] [--out <файл>]",
     "що шина доступності каже про курсор спереду"},
    {"--chord-probe [--trials N] [--gaps <мс,…>] [--out <тека>]", "пауза після акорду виділення"},
    {"--a11y-check", "клавіатура й читач екрана у власних вікнах Morvelt"},
    {"--render-screens <тека> [--language uk|en]", "зображення кожного екрана, обидві теми, українською й англійською"},
    {"--tier", "мітка збірки"},
    {"--help, -h", "цей перелік"},
    {"(без аргументів)", "застосунок у лотку панелі; вдруге — відкриває його налаштування"},
}};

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

ConsoleRequest consoleRequest(std::span<const std::string> arguments) {
  if (arguments.empty()) return ConsoleRequest::none;
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h") return ConsoleRequest::help;
  // Options are ours alone: the toolkit is handed none of the command line.
  if (first.starts_with("-")) return ConsoleRequest::unknownOption;
  return ConsoleRequest::none;
}

void printModes(ConsoleOutput& out) {
  out.line("використання: morvelt [<режим> [<аргументи>…]]");
  out.line("режими звітують українською й закінчуються зі статусом 0, або 1, коли щось не так:");
  for (const auto& mode : kModes) {
    out.line("  " + std::string(mode.call));
    out.line("      " + std::string(mode.what));
  }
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
