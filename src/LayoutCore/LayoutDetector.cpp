#include "LayoutCore/LayoutDetector.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

#include <unicode/uchar.h>

namespace morvelt::layout {
namespace {

// Variants of one normalised text while the evidence is gathered.
struct Gathered {
  std::string key;
  std::vector<std::pair<Reading::Variant, double>> variants;
};

bool variantBefore(const std::pair<Reading::Variant, double>& a, const std::pair<Reading::Variant, double>& b) {
  if (a.second != b.second) return a.second > b.second;
  return InputSourceID::preferredBefore(a.first.target.sourceID(), b.first.target.sourceID());
}

bool readingBefore(const Reading& a, const std::string& aText, const Reading& b, const std::string& bText) {
  if (a.value != b.value) return a.value > b.value;
  if (aText != bText) return aText < bText;
  const int ra = InputSourceID::preferenceRank(a.target.sourceID());
  const int rb = InputSourceID::preferenceRank(b.target.sourceID());
  if (ra != rb) return ra < rb;
  return a.target.sourceID() < b.target.sourceID();
}

// Whether a layout types exactly one character on the key, and that character is a letter.
bool typesOneLetter(const LayoutTable& layout, KeyStroke key) {
  const auto text = layout.character(key);
  if (!text || text->empty() || !unicode::isLetter(*text)) return false;
  return unicode::graphemeCount(*text) == 1;
}

// Whether `key` types a stop, comma, colon, semicolon or angle bracket in `layout` and a letter
// in another of the layouts.
bool isMarkOnALetterKey(KeyStroke key, const LayoutTable& layout, std::span<const LayoutTable* const> layouts) {
  const auto text = layout.character(key);
  const auto first = text ? unicode::firstScalar(*text) : std::nullopt;
  if (!first || unicode::graphemeCount(*text) != 1 ||
      !(u_hasBinaryProperty(static_cast<UChar32>(*first), UCHAR_TERMINAL_PUNCTUATION) || *first == U'<' ||
        *first == U'>')) {
    return false;
  }
  return std::any_of(layouts.begin(), layouts.end(), [&](const LayoutTable* other) {
    return other->sourceID() != layout.sourceID() && typesOneLetter(*other, key);
  });
}

bool typesALetterIn(const LayoutTable& layout, KeyStroke key) {
  const auto text = layout.character(key);
  return text && unicode::isLetter(*text);
}

// Whether the keys at the start of a word type such marks in `layout`, right before a letter
// there. Glued to the word's first letter, such a mark is no punctuation of prose (a
// comma or stop is followed by a blank): the rendering is no better a text of its language than
// one the model never saw (",elt" is "буде" typed in the wrong layout, not a comma and "elt";
// "<elt" is "Буде").
bool gluedLeadingMarks(std::span<const KeyStroke> keys, const LayoutTable& layout,
                       std::span<const LayoutTable* const> layouts) {
  std::size_t marks = 0;
  while (marks < keys.size() && isMarkOnALetterKey(keys[marks], layout, layouts)) ++marks;
  return marks > 0 && marks < keys.size() && typesALetterIn(layout, keys[marks]);
}

// Whether such a mark stands alone between two letters of `layout`, and every key between the
// word's first and last letters is a letter or such a mark: "le;t" is "дуже" typed on the wrong
// layout, not "le" and "t", and so is "le;rb?" "дужки,".
bool gluedInnerMark(std::span<const KeyStroke> keys, const LayoutTable& layout,
                    std::span<const LayoutTable* const> layouts) {
  std::size_t first = 0;
  while (first < keys.size() && !typesALetterIn(layout, keys[first])) ++first;
  std::size_t last = keys.size();
  while (last > first && !typesALetterIn(layout, keys[last - 1])) --last;
  bool mark = false;
  for (std::size_t i = first; i < last; ++i) {
    if (typesALetterIn(layout, keys[i])) continue;
    if (!typesALetterIn(layout, keys[i + 1]) || !isMarkOnALetterKey(keys[i], layout, layouts)) return false;
    mark = true;
  }
  return mark;
}

// Whether the text reaches a member through a pointer, as code does ("skb->len"): typed so, it
// is code, whatever it reads in another layout ("іли-Юдут"). Only what was typed is judged so: the
// same keys typed on a Cyrillic layout ("руфвук-Ютщвушв") are restored to such code.
bool reachesAMember(std::string_view text) {
  for (std::size_t at = text.find("->"); at != std::string_view::npos; at = text.find("->", at + 1)) {
    if (at == 0 || at + 2 >= text.size()) continue;
    // Code is written in ASCII: a letter or digit before the arrow, a letter after it.
    const auto before = static_cast<unsigned char>(text[at - 1]);
    const auto after = static_cast<unsigned char>(text[at + 2]);
    if (before < 0x80 && std::isalnum(before) != 0 && after < 0x80 && std::isalpha(after) != 0) return true;
  }
  return false;
}

}  // namespace

const Reading::Variant* Reading::variant(LanguageTag language) const noexcept {
  for (const Variant& v : group) {
    if (InputSourceID::language(v.target.sourceID()) == language) return &v;
  }
  return nullptr;
}

const Reading* Evidence::observedReading() const {
  const std::string key = LayoutDetector::normalised(observed);
  for (const Reading& r : distinct) {
    if (LayoutDetector::normalised(r.text) == key) return &r;
  }
  return nullptr;
}

std::optional<double> Evidence::delta() const noexcept {
  if (distinct.empty()) return std::nullopt;
  return distinct.front().value - observedValue;
}

LayoutDetector::LayoutDetector(std::map<LanguageTag, NGramModel> languageModels, const AggressivenessLevel& level)
    : margin(level.policy.margin), guards{level.policy.minimumLength, {}}, models(std::move(languageModels)) {}

std::string LayoutDetector::normalised(std::string_view text) {
  std::string out = Apostrophe::normalise(text);
  if (!unicode::isNFC(out)) out = unicode::nfc(out);
  return out;
}

CharacterSet LayoutDetector::wordCharacters(std::span<const LayoutTable> layouts) {
  CharacterSet out;
  for (const LayoutTable& layout : layouts) {
    for (const auto& [character, key] : layout.reverseMap()) {
      if (unicode::isLetter(character) || out.contains(character)) continue;
      for (const LayoutTable& other : layouts) {
        if (other.sourceID() != layout.sourceID() && typesOneLetter(other, key)) {
          out.insert(character);
          break;
        }
      }
    }
  }
  return out;
}

bool LayoutDetector::ordered(const Reading& a, const Reading& b) {
  return readingBefore(a, unicode::nfc(a.text), b, unicode::nfc(b.text));
}

std::optional<Evidence> LayoutDetector::evidence(std::span<const KeyStroke> keys, const LayoutTable& active,
                                                 std::span<const LayoutTable> candidates,
                                                 const CharacterSet* givenWordCharacters, bool shapeGuarded) const {
  return evidence(keys, active, candidates,
                  givenWordCharacters != nullptr ? std::make_shared<const CharacterSet>(*givenWordCharacters)
                                                 : std::shared_ptr<const CharacterSet>(),
                  shapeGuarded);
}

std::optional<Evidence> LayoutDetector::evidence(std::span<const KeyStroke> keys, const LayoutTable& active,
                                                 std::span<const LayoutTable> candidates,
                                                 std::shared_ptr<const CharacterSet> wordCharacters,
                                                 bool shapeGuarded) const {
  auto observed = Transposer::render(keys, active);
  if (!observed) return std::nullopt;

  // The layouts to render: the active one, then the candidates, each identifier once.
  std::vector<const LayoutTable*> layouts;
  layouts.reserve(candidates.size() + 1);
  auto addLayout = [&](const LayoutTable& t) {
    for (const LayoutTable* seen : layouts) {
      if (seen->sourceID() == t.sourceID()) return;
    }
    layouts.push_back(&t);
  };
  addLayout(active);
  for (const LayoutTable& t : candidates) addLayout(t);

  if (!wordCharacters) {
    std::vector<LayoutTable> all;
    all.reserve(candidates.size() + 1);
    all.push_back(active);
    all.insert(all.end(), candidates.begin(), candidates.end());
    wordCharacters = std::make_shared<const CharacterSet>(LayoutDetector::wordCharacters(all));
  }
  const CharacterSet& word = *wordCharacters;

  if (shapeGuarded) {
    const CharacterSet* guardCharacters = &word;
    CharacterSet merged;
    if (!guards.wordCharacters.empty()) {
      merged = word;
      merged.insert(guards.wordCharacters.begin(), guards.wordCharacters.end());
      guardCharacters = &merged;
    }
    if (GuardList::checkSpan(*observed, *guardCharacters)) return std::nullopt;
    if (GuardList::checkToken(*observed, 1, *guardCharacters)) return std::nullopt;
    if (reachesAMember(*observed)) return std::nullopt;
  }

  Evidence evidence;
  std::vector<Gathered> gathered;
  gathered.reserve(layouts.size());
  for (const LayoutTable* layout : layouts) {
    const auto language = InputSourceID::language(layout->sourceID());
    if (!language) continue;
    const auto model = models.find(*language);
    if (model == models.end()) continue;
    auto text = layout == &active ? std::optional<std::string>(*observed) : Transposer::render(keys, *layout);
    if (!text) continue;
    auto score = model->second.score(*text);
    if (!score) continue;
    if (gluedLeadingMarks(keys, *layout, layouts) || gluedInnerMark(keys, *layout, layouts)) {
      score = std::min(*score, model->second.floor());
    }
    std::string key = normalised(*text);
    evidence.renderings.insert_or_assign(layout->sourceID(), Evidence::Rendering{*text, *score});
    auto group = std::find_if(gathered.begin(), gathered.end(), [&](const Gathered& g) { return g.key == key; });
    if (group == gathered.end()) {
      gathered.push_back(Gathered{std::move(key), {}});
      group = std::prev(gathered.end());
    }
    group->variants.emplace_back(Reading::Variant{*layout, std::move(*text)}, *score);
  }

  std::vector<std::string> composed;  // each reading's text in composed form, for ordering
  evidence.distinct.reserve(gathered.size());
  composed.reserve(gathered.size());
  for (Gathered& g : gathered) {
    std::stable_sort(g.variants.begin(), g.variants.end(), variantBefore);
    Reading reading;
    reading.text = g.variants.front().first.text;
    reading.value = g.variants.front().second;
    reading.target = g.variants.front().first.target;
    reading.group.reserve(g.variants.size());
    for (auto& [variant, score] : g.variants) reading.group.push_back(std::move(variant));
    composed.push_back(unicode::nfc(reading.text));
    evidence.distinct.push_back(std::move(reading));
  }

  const std::string observedKey = normalised(*observed);
  const auto observedGroup = std::find_if(gathered.begin(), gathered.end(),
                                          [&](const Gathered& g) { return g.key == observedKey; });
  if (observedGroup != gathered.end()) {
    evidence.observedValue = evidence.distinct[static_cast<std::size_t>(observedGroup - gathered.begin())].value;
  } else {
    const auto language = InputSourceID::language(active.sourceID());
    if (!language) return std::nullopt;
    const auto model = models.find(*language);
    if (model == models.end()) return std::nullopt;
    evidence.observedValue = model->second.floor();
  }

  // Reading order, stable.
  std::vector<std::size_t> order(evidence.distinct.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return readingBefore(evidence.distinct[a], composed[a], evidence.distinct[b], composed[b]);
  });
  std::vector<Reading> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(std::move(evidence.distinct[i]));
  evidence.distinct = std::move(sorted);

  evidence.observed = std::move(*observed);
  evidence.wordCharacters = std::move(wordCharacters);
  return evidence;
}

bool LayoutDetector::acceptableIgnoringMargin(const Reading& reading, const Evidence& evidence) const {
  if (static_cast<std::int64_t>(unicode::graphemeCount(evidence.observed)) < guards.minimumLength) return false;
  if (normalised(reading.text) == normalised(evidence.observed)) return false;

  // Judge the text without trailing characters that are neither letters nor apostrophes.
  std::size_t keep = 0;
  unicode::forEachGrapheme(reading.text, [&](std::string_view c) {
    if (unicode::isLetter(c) || Apostrophe::isVariant(c)) {
      keep = static_cast<std::size_t>(c.data() - reading.text.data()) + c.size();
    }
    return true;
  });
  if (keep == 0) return false;
  const std::string_view judged = std::string_view(reading.text).substr(0, keep);
  return !guards.checkSpan(judged) && !guards.checkToken(judged);
}

bool LayoutDetector::acceptable(const Reading& reading, const Evidence& evidence, double penalty) const {
  return acceptableIgnoringMargin(reading, evidence) && margin <= reading.value - evidence.observedValue - penalty;
}

std::optional<Reading> LayoutDetector::decision(const Evidence& evidence, double penalty) const {
  const Reading* best = evidence.best();
  if (best == nullptr || !acceptable(*best, evidence, penalty)) return std::nullopt;
  return *best;
}

Detection LayoutDetector::detect(std::span<const KeyStroke> keys, const LayoutTable& active,
                                 std::span<const LayoutTable> candidates) const {
  const auto found = evidence(keys, active, candidates, nullptr, true);
  if (!found) return Detection::leave();
  const Reading* best = found->best();
  if (best == nullptr || !acceptable(*best, *found, 0)) return Detection::leave();
  return Detection{Detection::Correct{best->target, best->text, found->delta(*best)}};
}

}  // namespace morvelt::layout
