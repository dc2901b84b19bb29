/*
 * Checks an arrived text in a fixed order and gives a notice, a drop or the address with its log
 * record. A missing text is reported before the dismissal is looked at; a blank one only after it.
 */
#include "MorveltApp/Core/History/Tools/WebSearchTool.h"

#include "MorveltApp/Core/History/WebSearch.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

ToolStep<WebSearchTool::Search> WebSearchTool::searched(const std::optional<std::string>& text, bool dismissed,
                                                        SearchEngine engine) {
  using Step = ToolStep<Search>;
  if (!text) return Step::notice(l10n::localized(textDomain, "Only text can be searched"));
  if (dismissed) return Step::drop();
  auto address = WebSearch::url(*text, engine);
  if (!address) return Step::notice(l10n::localized(textDomain, "Nothing to search"));
  // Counts the whole text as it arrived, before the trimming and cutting done for the address.
  LogLine log("web.search", {LogField::caseName("engine", engine),
                             LogField("graphemes", static_cast<long long>(unicode::graphemeCount(*text)))});
  return Step::to(Search{std::move(*address), std::move(log)});
}

}  // namespace morvelt::app
