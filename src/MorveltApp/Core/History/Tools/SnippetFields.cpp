#include "MorveltApp/Core/History/Tools/SnippetFields.h"

#include <utility>

namespace morvelt::app {

SnippetFields::Opening SnippetFields::open(SnippetCard card, const SnippetMoment& moment) const {
  Opening out;
  if (card.fields.empty()) {
    out.pasteNow = rendered(card, {}, moment);
  } else {
    const Values values = remembered(card.snippet.id);
    out.inputs = card.inputs(values);
    out.preview = card.render(values, moment).text;
  }
  out.card = std::move(card);
  return out;
}

std::string SnippetFields::edited(const SnippetCard& card, const std::vector<std::string>& inputs,
                                  const SnippetMoment& moment) {
  const Values values = card.values(inputs);
  last_[card.snippet.id] = values;
  return card.render(values, moment).text;
}

SnippetFields::Paste SnippetFields::paste(const SnippetCard& card, const std::vector<std::string>& inputs,
                                          const SnippetMoment& moment) {
  const Values values = card.values(inputs);
  if (!card.fields.empty()) last_[card.snippet.id] = values;
  return rendered(card, values, moment);
}

SnippetFields::Values SnippetFields::remembered(const Uuid& snippetID) const {
  const auto found = last_.find(snippetID);
  return found == last_.end() ? Values{} : found->second;
}

std::optional<std::size_t> SnippetFields::focusAfter(std::optional<std::size_t> from, int step, std::size_t count) {
  if (count == 0) return std::nullopt;
  const auto n = static_cast<long long>(count);
  const long long index = from && *from < count ? static_cast<long long>(*from) : 0;
  return static_cast<std::size_t>((((index + step) % n) + n) % n);
}

SnippetFields::Paste SnippetFields::rendered(const SnippetCard& card, const Values& values,
                                             const SnippetMoment& moment) const {
  auto out = card.render(values, moment);
  LogLine log = card.pasteLog(out);
  return Paste{std::move(out.text), out.cursorBack, std::move(log)};
}

}  // namespace morvelt::app
