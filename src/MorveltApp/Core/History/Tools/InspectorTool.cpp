/*
 * Takes a text through inspection and fixing without keeping state: each call gets what the caller
 * has and answers with a notice, a drop, or the next thing to run or show. Control goes from begin
 * to the job it returns, then to end with that job's answer; from the report, fixFor picks a fix,
 * fixJob runs it and fixed turns its answer into a result card. The hint, the key labels and the
 * picks share the order of allInspectorFixes, so they agree.
 */
#include "MorveltApp/Core/History/Tools/InspectorTool.h"

#include <utility>

#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

using transform::allInspectorFixes;
using transform::TextInspector;

// The digit keys 1 to 6 by position, as the panel's keyboard map reads them.
constexpr std::uint16_t digitKeys[] = {PanelKey::digit1, PanelKey::digit2, PanelKey::digit3,
                                       PanelKey::digit4, PanelKey::digit5, PanelKey::digit6};

// Falls back to 0, the first fix, for a value missing from the list. The result indexes digitKeys,
// so a seventh fix would need a seventh key there.
std::size_t position(transform::InspectorFix fix) {
  for (std::size_t i = 0; i < allInspectorFixes.size(); ++i) {
    if (allInspectorFixes[i] == fix) return i;
  }
  return 0;
}

std::string tooLong() { return l10n::localized(textDomain, "Too long to check"); }

}  // namespace

ToolStep<ToolJob<InspectorReport>> InspectorTool::begin(std::optional<std::string> text, bool dismissed) {
  using Step = ToolStep<ToolJob<InspectorReport>>;
  // Tested before the dismissal, so this notice is returned even after the panel closed, while the
  // length notice below is not.
  if (!text) return Step::notice(l10n::localized(textDomain, "Only text can be checked"));
  if (dismissed) return Step::drop();
  if (text->size() > inputLimit) return Step::notice(tooLong());
  ToolJob<InspectorReport> job;
  // The job owns the text and so does not depend on the caller's string. The lambda is not
  // mutable, so each run passes on a copy and leaves the captured text intact.
  job.work = [text = std::move(*text)](const std::atomic<bool>& cancelled) {
    return InspectorReport::of(text, cancelled);
  };
  return Step::to(std::move(job));
}

ToolStep<InspectorReport> InspectorTool::end(std::optional<InspectorReport> report, bool dismissed) {
  using Step = ToolStep<InspectorReport>;
  if (dismissed) return Step::drop();
  if (!report) return Step::notice(tooLong());
  return Step::to(std::move(*report));
}

std::string InspectorTool::title() { return l10n::localized(textDomain, "What is in this text"); }

std::string InspectorTool::hint() {
  // "Ctrl+1…6": the first fix's chord and the last fix's key.
  const std::string keys = fixKey(Fix::oneScript) + "…" + PanelHelp::keyName(digitKeys[position(Fix::all)]);
  return l10n::localizedFormat(textDomain, "%@ — fix · Esc — close", {keys});
}

std::string InspectorTool::announcement(const InspectorReport& report) { return title() + ". " + report.summary(); }

std::string InspectorTool::fixName(Fix fix) {
  switch (fix) {
    case Fix::oneScript: return l10n::localized(textDomain, "Letters in one script");
    case Fix::plainSpaces: return l10n::localized(textDomain, "Plain spaces");
    case Fix::dropInvisible: return l10n::localized(textDomain, "Remove invisible characters");
    // The argument is the two visible characters backslash and n, not a line break.
    case Fix::unixLineEndings: return l10n::localizedFormat(textDomain, "Line endings as %@", {std::string("\\n")});
    case Fix::nfc: return l10n::localized(textDomain, "Normalise (NFC)");
    case Fix::all: return l10n::localized(textDomain, "Fix everything");
  }
  return {};
}

bool InspectorTool::offers(const InspectorReport& report, Fix fix) { return report.changing.count(fix) > 0; }

std::string InspectorTool::fixKey(Fix fix) {
  return PanelHelp::windowChord(digitKeys[position(fix)], EventFlags::command);
}

std::optional<InspectorTool::Fix> InspectorTool::fixFor(const PanelCommand& command, const InspectorReport& report) {
  if (command.kind != PanelCommand::Case::pasteIndex) return std::nullopt;
  const int n = command.argument;
  // The range is checked while n is still signed, so 0 never reaches the index. For example,
  // argument 3 reads index 2, the third fix.
  if (n < 1 || n > static_cast<int>(allInspectorFixes.size())) return std::nullopt;
  const Fix fix = allInspectorFixes[static_cast<std::size_t>(n - 1)];
  if (!offers(report, fix)) return std::nullopt;
  return fix;
}

std::optional<std::string> InspectorTool::unspokenFindings(const InspectorReport& report) {
  // With 512 marks the answer counts 12; with exactly 500 there is none. Returning here also keeps
  // the unsigned subtraction below from wrapping.
  if (report.marks.size() <= spokenFindings) return std::nullopt;
  return l10n::localizedCount(textDomain, "%lld more finding", "%lld more findings",
                              static_cast<long long>(report.marks.size() - spokenFindings));
}

ToolJob<std::string> InspectorTool::fixJob(Fix fix, const InspectorReport& report) {
  ToolJob<std::string> job;
  job.work = [fix, text = report.text](const std::atomic<bool>& cancelled) -> std::optional<std::string> {
    auto fixed = TextInspector::apply(fix, text);
    // The flag is read only once apply has returned, so a cancelled fix still runs to its end and
    // its text is then discarded.
    if (cancelled.load()) return std::nullopt;
    return fixed;
  };
  return job;
}

ToolStep<ResultCard> InspectorTool::fixed(std::optional<std::string> text, Fix fix, const InspectorReport& from,
                                          bool dismissed, bool stillShown) {
  using Step = ToolStep<ResultCard>;
  // Comes before the missing-text test, so a late answer for a closed panel or a replaced card
  // ends silently instead of raising a notice.
  if (dismissed || !stillShown) return Step::drop();
  if (!text) return Step::notice(tooLong());
  return Step::to(ResultCard::fixed(std::move(*text), fixName(fix), from));
}

}  // namespace morvelt::app
