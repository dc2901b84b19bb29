#include "MorveltApp/Console/RulesMode.h"

#include <exception>
#include <optional>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "LayoutCore/CorrectionJournal.h"
#include "MorveltApp/Core/Log/TextShape.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::console {

using layout::ExceptionIndex;
using layout::ExceptionRow;
using layout::LayoutTable;
using layout::SelectionCorrection;

namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

// One drill line: the label, the corrected text, the margins of its edits, and the penalty
// the scratch index holds for each rule of the first correction.
std::string drillLine(std::string_view label, const SelectionCorrection& correction,
                      const std::vector<layout::CorrectionJournal::Rule>& rules, const ExceptionIndex& scratch) {
  using EngineConsole::joined;
  using EngineConsole::twoDecimals;
  std::string line = std::string(label) + ": «" + correction.corrected + "»";
  if (correction.edits.empty()) {
    line += "  (без змін)";
  } else {
    std::vector<std::string> margins;
    for (const auto& edit : correction.edits) margins.push_back(twoDecimals(edit.margin));
    line += "  Δ " + joined(margins, " ");
  }
  if (!rules.empty()) {
    std::vector<std::string> penalties;
    for (const auto& rule : rules) penalties.push_back(twoDecimals(scratch.bias(rule.key, Rules::drillScope)));
    line += "  штраф " + joined(penalties, " ");
  }
  return line;
}

int drill(const std::string& text, const ExceptionIndex& loaded, ConsoleOutput& out,
          const RulesEnvironment& environment) {
  using namespace EngineConsole;
  const ConsoleLayouts layouts = consoleLayouts(*environment.engine.layouts);
  if (layouts.tables.empty()) {
    out.line("немає розкладок");
    out.line(originLine(environment.engine));
    return kFailed;
  }
  const std::optional<std::string> current = environment.engine.layouts->currentKeyboardLayoutSourceID();
  const LayoutTable* active = &layouts.tables.front();
  for (const auto& t : layouts.tables) {
    if (current && t.sourceID() == *current) {
      active = &t;
      break;
    }
  }
  auto models = environment.engine.models();
  if (!models) {
    out.line("помилка: " + models.error());
    return kFailed;
  }
  // One layout converts nothing: say where it came from before showing that nothing happens.
  if (layouts.tables.size() < 2) out.line("  лише одна розкладка — звідки: " + layoutOrigin(environment.engine));

  auto scratch = std::make_shared<ExceptionIndex>();
  const auto corrector = consoleCorrector(models.value(), layouts.tables, scratch);
  const auto correct = [&] { return corrector.correct(text, *active, Rules::drillScope); };

  const SelectionCorrection first = correct();
  const auto rules = layout::CorrectionJournal::rules(first, layouts.tables);
  out.line(drillLine("до", first, rules, *scratch));
  if (first.edits.empty()) {
    out.line("нічого виправляти — нічого й скасовувати");
    return kRan;
  }

  const layout::AppliedCorrection applied(first, Rules::drillScope, 0, layouts.tables, 0, false, false);
  for (int n = 1; n <= 8; ++n) {
    const auto escalations = layout::CorrectionJournal::recordUndo(applied, *scratch, 0);
    const SelectionCorrection again = correct();
    out.line(drillLine("після " + std::to_string(n) + " скасувань", again, rules, *scratch));
    for (const auto& escalation : escalations) {
      out.line("   → пропозиція правила після " + std::to_string(escalation.undoCount) + " скасувань");
    }
    if (again.edits.empty()) {
      out.line("   → штраф сам зупинив виправлення");
      break;
    }
  }

  if (rules.size() >= 2) {
    out.line("");
    out.line(std::to_string(rules.size()) + " слів — застосунок правила НЕ запропонує:");
    out.line("   скасований абзац не є згодою перестати виправляти кожне слово в ньому.");
    out.line("   далі — що зробило б правило, якби його все ж записали:");
  }
  std::vector<ExceptionRow> hardSkips;
  for (const auto& rule : rules)
    hardSkips.push_back(ExceptionRow::hardSkip(rule.key, Rules::drillScope, rule.sample, 0));
  scratch->add(hardSkips);
  out.line(drillLine("з правилом", correct(), rules, *scratch));

  out.line("");
  out.line("ваші правила:");
  Rules::show(loaded, out);
  return kRan;
}

}  // namespace

RulesEnvironment RulesEnvironment::system() {
  RulesEnvironment environment;
  environment.keychain = [] { return std::make_shared<clip::SystemKeychain>(clip::SystemKeychain::withoutPrompts()); };
  environment.database = rules::RulesDatabase::standardURL();
  environment.appBuild = app::AppDelegate::appBuild();
  environment.now = rules::wallMilliseconds;
  environment.engine = EngineConsoleEnvironment::system();
  return environment;
}

namespace Rules {

std::string line(const ExceptionRow& row) {
  std::string text = "  " + row.id.uppercased().substr(0, 8) + "  ";
  text += row.sampleText ? "слово " + app::TextShape::of(*row.sampleText)
                         : std::string("‹слово не зберігається для штрафів›");
  text += "  ";
  text += row.kind == ExceptionRow::Kind::bias ? "штраф " + EngineConsole::twoDecimals(row.bias)
                                               : std::string("не чіпати");
  text += "  [" + (row.scope.empty() ? std::string("скрізь") : row.scope) +
          "]  скасувань: " + std::to_string(row.undoCount);
  return text;
}

void show(const ExceptionIndex& index, ConsoleOutput& out) {
  const auto rows = index.rows();
  if (rows.empty()) {
    out.line("правил немає");
    return;
  }
  for (const auto& row : rows) out.line(line(row));
}

}  // namespace Rules

int runRules(std::span<const std::string> arguments, ConsoleOutput& out, const RulesEnvironment& environment) {
  const ConsoleArguments args(arguments);
  const bool clear = args.has("--clear");
  const std::optional<std::string> drillText = clear ? std::nullopt : args.value("--drill");

  // The key and the device identifier, off the main thread; nothing about either is printed.
  clip::StorageCredentials credentials;
  try {
    credentials = blocking([&environment] {
      auto keychain = environment.keychain();
      return clip::fetchStorageCredentials(*keychain, clip::KeyedFiles(environment.database.parent_path()),
                                           clip::SystemKeychain::service);
    });
  } catch (...) {
    out.line("помилка: " + described(std::current_exception()));
    return kFailed;
  }

  std::shared_ptr<clip::ClipDatabase> database;
  try {
    database = rules::RulesDatabase::open(environment.database, credentials.hexKey, environment.appBuild);
  } catch (...) {
    out.line("помилка: " + described(std::current_exception()));
    return kFailed;
  }
  out.line("база: " + environment.database.string());

  rules::SQLiteExceptionStore store(database, credentials.deviceID, environment.now);
  ExceptionIndex loaded;
  auto rows = blocking([&store] { return store.load(); });
  if (!rows) {
    out.line("помилка: " + rows.error().describe());
    return kFailed;
  }
  loaded.reload(std::move(rows).value());

  if (clear) {
    loaded.reload({});
    const auto saved = blocking([&store] { return store.save({}); });
    if (!saved) {
      out.line("помилка: " + saved.error().describe());
      return kFailed;
    }
    out.line("стерто");
    return kRan;
  }
  if (drillText) return drill(*drillText, loaded, out, environment);
  Rules::show(loaded, out);
  return kRan;
}

}  // namespace morvelt::console
