#include "MorveltApp/Core/History/Tools/SnippetCard.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <utility>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

using transform::SnippetTemplate;

SnippetCard SnippetCard::of(transform::Snippet snippet, std::vector<SnippetTemplate::Part> parts,
                            std::optional<std::string> clipboard) {
  SnippetCard card;
  card.fields = SnippetTemplate::fields(parts);
  card.snippet = std::move(snippet);
  card.parts = std::move(parts);
  card.clipboard = std::move(clipboard);
  return card;
}

std::string SnippetCard::title() const { return snippet.displayName(); }

std::string SnippetCard::hint() { return l10n::localized(textDomain, "Tab · ↩ paste · Esc — back"); }

std::string SnippetCard::announcement() const {
  return title() + ". " + l10n::localized(textDomain, "Tab to move between fields, Return to paste, Escape to go back");
}

std::string SnippetCard::previewCaption() { return l10n::localized(textDomain, "Preview"); }

SnippetCard::Values SnippetCard::values(const std::vector<std::string>& inputs) const {
  Values out;
  if (inputs.size() != fields.size()) return out;
  for (std::size_t i = 0; i < fields.size(); ++i) out[SnippetTemplate::fieldKey(fields[i])] = inputs[i];
  return out;
}

std::vector<std::string> SnippetCard::inputs(const Values& values) const {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const auto& field : fields) {
    const auto found = values.find(SnippetTemplate::fieldKey(field));
    out.push_back(found == values.end() ? std::string() : found->second);
  }
  return out;
}

SnippetTemplate::Rendered SnippetCard::render(const Values& values, const SnippetMoment& moment) const {
  const icu::Locale locale(moment.locale.c_str());
  std::unique_ptr<icu::TimeZone> zone(
      moment.timeZone.empty() ? icu::TimeZone::createDefault()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(moment.timeZone)));
  std::optional<std::string_view> clipboardText;
  if (clipboard) clipboardText = *clipboard;
  return SnippetTemplate::render(parts, values, moment.now, locale, *zone, clipboardText);
}

LogLine SnippetCard::pasteLog(const SnippetTemplate::Rendered& rendered) const {
  return LogLine("snippet.paste", {LogField("fields", static_cast<long long>(fields.size())),
                                   LogField("graphemes", static_cast<long long>(unicode::graphemeCount(rendered.text))),
                                   LogField("cursorBack", static_cast<long long>(rendered.cursorBack.value_or(0)))});
}

}  // namespace morvelt::app
