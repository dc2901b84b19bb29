/*
 * Turns the panel model and single snippets into what the snippet view shows, says and does,
 * keeping no state between calls. Cells and picks both parse the body with SnippetTemplate, so a
 * row marked as having fields is also one whose pick does not paste at once. A pick that needs the
 * clipboard is checked again through mayOpenAfterClipboard when that text arrives. The row menu
 * works on history rows instead, and keep decides whether a history item's text may become a
 * snippet.
 */
#include "MorveltApp/Core/History/Tools/PanelSnippets.h"

#include <algorithm>
#include <utility>

#include "ClipCore/TextNormalizer.h"
#include "MorveltApp/Core/Announcements/Announcement.h"
#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/History/PanelTypeFilter.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

using transform::SnippetTemplate;

// The digit keys 1 to 9 by position.
constexpr std::uint16_t digitKeys[] = {PanelKey::digit1, PanelKey::digit2, PanelKey::digit3,
                                       PanelKey::digit4, PanelKey::digit5, PanelKey::digit6,
                                       PanelKey::digit7, PanelKey::digit8, PanelKey::digit9};

std::string ctrl(std::uint16_t key) { return PanelHelp::windowChord(key, EventFlags::command); }

// Asked only about bodies already found dynamic, to tell whether the clipboard text must be
// fetched before the card opens.
bool hasClipboard(const std::vector<SnippetTemplate::Part>& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [](const auto& part) { return part.kind == SnippetTemplate::Part::Kind::clipboard; });
}

}  // namespace

PanelSnippets::Cell PanelSnippets::cell(const transform::Snippet& snippet, std::size_t row) {
  Cell out;
  out.dynamic = SnippetTemplate::isDynamic(SnippetTemplate::parse(snippet.body));
  out.title = snippet.displayName();
  out.source = clip::TextNormalizer::preview(snippet.body, previewLimit);
  out.time = out.dynamic ? "{}" : "";
  // The test also keeps the index inside digitKeys, so hintedRows must not exceed its nine
  // entries. Row 0 shows the key for 1, row 8 the key for 9, and row 9 has no hint.
  if (row < hintedRows) out.hint = ctrl(digitKeys[row]);
  out.accessibleLabel = out.title;
  out.accessibleValue = out.dynamic ? l10n::localized(textDomain, "with fields") + " · " + out.source : out.source;
  return out;
}

std::optional<PanelSnippets::Cell> PanelSnippets::cell(const PanelModel& model, std::size_t row) {
  if (row >= model.snippetRows.size()) return std::nullopt;
  return cell(model.snippetRows[row], row);
}

std::string PanelSnippets::pasteActionTitle() { return l10n::localized(textDomain, "Paste"); }

// Rows count from 0 and paste indexes from 1, so row 0 gives pasteIndex 1. The row is not checked
// against the model here.
PanelCommand PanelSnippets::pasteCommand(std::size_t row) {
  return PanelCommand::pasteIndex(static_cast<int>(row) + 1);
}

std::string PanelSnippets::statusLine(const PanelModel& model) {
  if (!model.snippetRows.empty()) {
    // The separator travels inside the second argument: 3 rows fill the format with "3", " ·
    // Snippets" and the help key, giving "3 · Snippets · Ctrl+/ help".
    return l10n::localizedFormat(textDomain, "%lld%@ · %@ help",
                                 {static_cast<long long>(model.snippetRows.size()),
                                  " · " + l10n::localized(textDomain, "Snippets"), ctrl(PanelKey::slash)});
  }
  // Reached only with no rows, so a query here means the search matched nothing; without one the
  // library hint follows.
  if (!model.query.empty()) return l10n::localized(textDomain, "nothing found");
  return l10n::localizedFormat(textDomain, "No snippets yet. %@ on a history row or %@ → Snippets",
                               {ctrl(PanelKey::e), ctrl(PanelKey::comma)});
}

std::string PanelSnippets::spokenResult(const PanelModel& model) {
  // An empty view with a query falls through and is announced as a search result of 0, not with
  // the status line's wording.
  if (model.snippetRows.empty() && model.query.empty()) return statusLine(model);
  return Announcement::searchResults(static_cast<long long>(model.snippetRows.size()));
}

// Looks the snippet up by id rather than by row, so a changed order cannot pick a different one.
// The snippet is copied, so the pick stays valid when the model's rows change.
std::optional<PanelSnippets::Pick> PanelSnippets::pick(const PanelModel& model, const Uuid& snippetID) {
  const auto found = std::find_if(model.snippetRows.begin(), model.snippetRows.end(),
                                  [&](const transform::Snippet& s) { return s.id == snippetID; });
  if (found == model.snippetRows.end()) return std::nullopt;
  Pick out;
  out.snippet = *found;
  out.parts = SnippetTemplate::parse(found->body);
  if (SnippetTemplate::isDynamic(out.parts)) {
    // Both roads leave the pick's text empty; the parts are what the card has to work with.
    out.road = hasClipboard(out.parts) ? Pick::Road::clipboardFirst : Pick::Road::fields;
    return out;
  }
  // Only literal text, as parsed: each doubled brace already one brace, the rest kept.
  out.road = Pick::Road::pasteNow;
  for (const auto& part : out.parts) out.text += part.text;
  return out;
}

bool PanelSnippets::mayOpenAfterClipboard(bool dismissed, bool cardOpen, bool showingSnippets) {
  return !dismissed && !cardOpen && showingSnippets;
}

ToolStep<std::string> PanelSnippets::keep(std::optional<std::string> text, bool dismissed) {
  using Step = ToolStep<std::string>;
  // Comes before the dismissal test, so a missing text gives its notice even when the panel has
  // closed. A text that is too long gives one only while it is open.
  if (!text) return Step::notice(l10n::localized(textDomain, "Only text can be a snippet"));
  if (dismissed) return Step::drop();
  if (text->size() > maximumBytes) return Step::notice(l10n::localized(textDomain, "Too long for a snippet"));
  return Step::to(std::move(*text));
}

std::optional<std::vector<PanelSnippets::MenuEntry>> PanelSnippets::rowMenu(const PanelModel& model, std::size_t row,
                                                                            bool cardOpen) {
  // The row test guards the indexing below. Marked rows do not hide the menu: they leave all three
  // entries in place but disabled.
  if (cardOpen || model.showingQueue || model.showingSnippets || row >= model.rows.size()) return std::nullopt;
  const auto& item = model.rows[row];
  const bool unmarked = model.marks.empty();
  return std::vector<MenuEntry>{
      {l10n::localized(textDomain, "Make a snippet"), unmarked && isTextLike(item.kind),
       PanelCommand::snippetFromSelected()},
      {l10n::localized(textDomain, "Search in the browser"), unmarked && PanelModel::isSearchable(item),
       PanelCommand::searchSelected()},
      {l10n::localized(textDomain, "Delete"), unmarked, PanelCommand::deleteSelected()},
  };
}

}  // namespace morvelt::app
