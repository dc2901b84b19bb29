/*
 * Puts every text given through the corrector as typed in one active layout and prints the edits,
 * or that nothing changes. The engine, with its models and layouts, is built first; then the
 * active layout is settled from the desktop or "--active", and a header names all of it before the
 * first text is judged. Without an engine or an active table the run ends with the failed status.
 * A text left unchanged is an ordinary result and does not affect the status.
 */
#include "MorveltApp/Console/CheckMode.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/LayoutSnapshot.h"

namespace morvelt::console {

using layout::LayoutTable;

namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

}  // namespace

int runCheck(std::span<const std::string> arguments, ConsoleOutput& out, const EngineConsoleEnvironment& environment) {
  using namespace EngineConsole;
  const auto engine = consoleEngine(out, environment);
  if (!engine) return kFailed;
  const auto& models = engine->models;
  const ConsoleLayouts& layouts = engine->layouts;

  // The desktop's current layout is only the default: "--active" replaces it, and everything below
  // works from this one id.
  std::optional<std::string> activeID = environment.layouts->currentKeyboardLayoutSourceID();
  ConsoleArguments args(arguments);
  if (auto wanted = args.take("--active")) activeID = namedLayout(*wanted, layouts);

  const auto snapshot = layout::LayoutSnapshot::from(layouts.resolved, activeID, layouts.keyboardType, 1);
  const auto lease = layout::LayoutLease::resolve(snapshot,
                                                  activeID ? std::optional<std::string_view>(*activeID) : std::nullopt);
  // An installed layout the engine does not model is still what the text was typed in.
  const std::optional<LayoutTable> unmodelled = activeID ? unmodelledTable(*activeID, layouts) : std::nullopt;
  // The unmodelled table wins over the leased one, and null means neither was found. The pointer
  // may lead into the local `unmodelled`, so that has to live as long as the loop over the texts.
  const LayoutTable* active = unmodelled ? &*unmodelled : lease.activeID ? snapshot.table(*lease.activeID) : nullptr;
  if (active == nullptr) {
    out.line("немає розкладок");
    out.line(originLine(environment));
    return kFailed;
  }

  std::vector<std::string> tags;
  for (const auto& [tag, model] : models.models) tags.emplace_back(layout::rawValue(tag));
  // Sorted so that the printed line does not depend on the order in which the models are stored.
  std::sort(tags.begin(), tags.end());
  out.line("моделі: " + joined(tags, ", "));
  std::vector<std::string> ids;
  for (const auto& t : layouts.tables) ids.push_back(shownWithName(t.sourceID(), layouts));
  out.line("розкладки: " + joined(ids, ", "));
  // One layout converts nothing: say where it came from, so "без змін" is not taken for a verdict.
  if (layouts.tables.size() < 2) out.line("  лише одна розкладка — звідки: " + layoutOrigin(environment));
  std::string activeLine = "активна: " + shownWithName(active->sourceID(), layouts);
  if (activeID && *activeID != active->sourceID()) {
    // An alias of a merged layout is the same layout; a name of no installed layout is none.
    const bool alias = snapshot.representative(*activeID).has_value();
    activeLine += " (система каже " + shown(*activeID) +
                  (alias ? " — та сама розкладка)" : " — такої розкладки немає)");
  }
  out.line(activeLine);
  out.line(fmt::format("поріг: {}", layout::CorrectionPolicy::production.margin));
  out.line("");

  const auto corrector = consoleCorrector(models, layouts.tables);
  const bool ladder = args.has("--ladder");
  // The flag is still among the arguments here; unless it is filtered out, it would be corrected
  // as a text of its own.
  for (const auto& text : args.without({"--ladder"})) {
    if (ladder) {
      // The ladder is printed for information and hands nothing to the `correct` call below. The
      // arrow marks the chosen step.
      for (const auto& word : corrector.ladder(text, *active)) {
        out.line("драбина «" + word.word + "»:");
        for (const auto& step : word.steps) {
          out.line(std::string("    ") + (step.chosen ? "→" : " ") + " " + step.text + "  " +
                   step.best.value_or("немає свідчень") + "  Δ " + twoDecimals(step.delta));
        }
      }
    }
    const auto correction = corrector.correct(text, *active, "");
    // The edit list decides what is printed, not a comparison of the two strings.
    if (!correction.edits.empty()) {
      out.line("«" + text + "» → «" + correction.corrected + "»");
      for (const auto& edit : correction.edits) {
        out.line("    " + edit.original + " → " + edit.replacement + "  Δ " + twoDecimals(edit.margin) + "  [" +
                 shown(edit.targetSourceID) + "]");
      }
    } else {
      std::string line = "«" + text + "» → без змін";
      // Skip reasons appear only when there is no edit at all; a text with both edits and skipped
      // tokens shows its edits alone.
      if (!correction.skipped.empty()) line += "  [" + skipsText(correction.skipped) + "]";
      out.line(line);
    }
  }
  return kRan;
}

}  // namespace morvelt::console
