/*
 * Holds the decisions around a comparison: begin() checks the texts and packs them into a job,
 * end() turns its answer into a card, and the other functions derive wording or a switched card
 * from that card. No state is kept here; toggled() returns a new card and leaves the given one
 * alone.
 */
#include "MorveltApp/Core/History/Tools/CompareTool.h"

#include <utility>

#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

std::string tooLong() { return l10n::localized(textDomain, "Too long to compare"); }

}  // namespace

ToolStep<ToolJob<CompareReport>> CompareTool::begin(const std::optional<std::string>& older,
                                                    const std::optional<std::string>& newer, bool dismissed) {
  using Step = ToolStep<ToolJob<CompareReport>>;
  if (!older || !newer) return Step::notice(l10n::localized(textDomain, "Mark exactly two text entries"));
  if (dismissed) return Step::drop();
  // Sizes are in bytes, and a text of exactly inputLimit bytes is still compared.
  if (older->size() > inputLimit || newer->size() > inputLimit) return Step::notice(tooLong());
  ToolJob<CompareReport> job;
  // The job owns copies of both texts, because the references passed to begin() may be gone by the
  // time it runs.
  job.work = [older = *older, newer = *newer](const std::atomic<bool>& cancelled) {
    return CompareReport::of(older, newer, cancelled);
  };
  return Step::to(std::move(job));
}

ToolStep<CompareTool::Card> CompareTool::end(std::optional<CompareReport> report, bool dismissed) {
  using Step = ToolStep<Card>;
  if (dismissed) return Step::drop();
  if (!report) return Step::notice(tooLong());
  // The mode has to be read before the report is moved into the card.
  const Mode mode = report->json ? Mode::json : Mode::text;
  return Step::to(Card{std::move(*report), mode});
}

std::string CompareTool::title() { return l10n::localized(textDomain, "Compare: older → newer"); }

std::string CompareTool::toggleKey() { return PanelHelp::windowChord(PanelKey::j, EventFlags::command); }

std::string CompareTool::hint(const Card& card) {
  if (card.report.json) return l10n::localizedFormat(textDomain, "%@ · Esc — close", {toggleKey()});
  return l10n::localized(textDomain, "Esc — close");
}

std::string CompareTool::announcement(const Card& card) { return title() + ". " + card.report.summary(card.mode); }

std::optional<std::string> CompareTool::toggleTitle(const Card& card) {
  if (!card.report.json) return std::nullopt;
  return card.mode == Mode::json ? l10n::localized(textDomain, "As text") : l10n::localized(textDomain, "As JSON");
}

std::optional<CompareTool::Card> CompareTool::toggled(const Card& card) {
  if (!card.report.json) return std::nullopt;
  // The report is copied with both renderings in it, so switching compares nothing again.
  return Card{card.report, card.mode == Mode::json ? Mode::text : Mode::json};
}

std::optional<std::string> CompareTool::unspokenRows(const Card& card) {
  // Counts display rows, folds and the tail included: 600 rows give "100 more lines".
  const auto rows = card.report.rendered(card.mode).rows.size();
  if (rows <= spokenRows) return std::nullopt;
  return l10n::localizedCount(textDomain, "%lld more line", "%lld more lines",
                              static_cast<long long>(rows - spokenRows));
}

}  // namespace morvelt::app
