#include "LayoutCore/SelectionCorrector.h"

#include <algorithm>
#include <map>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/ScriptGate.h"
#include "LayoutCore/Sentences.h"
#include "LayoutCore/Tokenizer.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

#include <unicode/uchar.h>

namespace morvelt::layout {

// One scored word of the text.
struct SelectionCorrector::Token {
  TextRange range;  // the candidate that was scored: the word or the word without some trailing word characters
  TextRange span;   // the whitespace-separated span holding it
  std::string text;
  Evidence evidence;
  LayoutTable typed;  // the layout in which its keys were found
  std::int64_t characters = 0;
  // How the user's exceptions know the word; made once, when there are exceptions to ask.
  std::optional<ExceptionKey> exceptionKey;
  // The word holds no letter as typed ("}]" for "Її"): it goes with its run's layout only where it
  // reads as a word there, and has no say in the run's decision.
  bool marksOnly = false;
  // The word begins its sentence (the first word of the text, or one after a sentence's end).
  bool beginsSentence = false;
};

struct SelectionCorrector::Keys {
  std::vector<KeyStroke> strokes;
  LayoutTable typed;
};

namespace {

std::int64_t characterCount(std::string_view text) { return static_cast<std::int64_t>(unicode::graphemeCount(text)); }

bool hasLetter(std::string_view text) {
  bool found = false;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    found = unicode::isLetter(c);
    return !found;
  });
  return found;
}

// The most letters the text holds in a row (an apostrophe joins them): "n/t/" holds no word of
// two letters, "пʼять" one of five.
std::int64_t longestLetterRun(std::string_view text) {
  std::int64_t longest = 0;
  std::int64_t run = 0;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    if (unicode::isLetter(c)) {
      longest = std::max(longest, ++run);
    } else if (!Apostrophe::isVariant(c)) {
      run = 0;
    }
    return true;
  });
  return longest;
}

bool differ(std::string_view a, std::string_view b) {
  return LayoutDetector::normalised(a) != LayoutDetector::normalised(b);
}

// The script of the first Latin or Cyrillic letter; letters of other scripts are passed over.
std::optional<ScriptGate::Script> leadingScript(std::string_view text) {
  std::optional<ScriptGate::Script> script;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    if (!unicode::isLetter(c)) return true;
    const char32_t s = *unicode::firstScalar(c);
    if ((s >= U'A' && s <= U'Z') || (s >= U'a' && s <= U'z') || (s >= 0xC0 && s <= 0x24F)) {
      script = ScriptGate::Script::latin;
    } else if (s >= 0x400 && s <= 0x52F) {
      script = ScriptGate::Script::cyrillic;
    }
    return !script.has_value();
  });
  return script;
}

// Whether a character may stand at a word's edge without being part of it: punctuation
// (not a digit), or a letter whose key types punctuation in another layout (the colon key
// types "Ж" on the Ukrainian layout, the quote key "є").
bool isEdgeCharacter(std::string_view c, const CharacterSet& edgeLetters) {
  if (unicode::isLetter(c)) return edgeLetters.contains(c);
  const auto first = unicode::firstScalar(c);
  return first && !unicode::isNumeric(*first) && !unicode::isWhitespace(*first);
}

// The text without the edge characters at either end; never empty when the text is not.
std::string_view peeled(std::string_view text, const CharacterSet& edgeLetters) {
  const std::vector<std::string_view> characters = unicode::graphemes(text);
  std::size_t first = 0;
  std::size_t last = characters.size();
  while (first + 1 < last && isEdgeCharacter(characters[first], edgeLetters)) ++first;
  while (first + 1 < last && isEdgeCharacter(characters[last - 1], edgeLetters)) --last;
  if (first == last) return text;
  const char* begin = characters[first].data();
  const char* end = characters[last - 1].data() + characters[last - 1].size();
  return {begin, static_cast<std::size_t>(end - begin)};
}

// The word, then the word without its last character for as long as that character is a
// word character or a letter typed on a punctuation key of another layout and something is
// left: "ghbdsn," gives "ghbdsn," and "ghbdsn". Then the same without the word's leading
// such characters, when it has any ("Єруддщ" for a quoted word typed on the Ukrainian
// layout). At most `maximumTrimmedCharacters` are taken off either end, so that a long run of
// such characters costs no more scoring than a short one.
std::vector<Span> trimmings(const Span& word, const CharacterSet& wordCharacters, const CharacterSet& edgeLetters) {
  const std::vector<std::string_view> characters = unicode::graphemes(word.text);
  const auto trims = [&](std::string_view c) { return wordCharacters.contains(c) || isEdgeCharacter(c, edgeLetters); };
  std::size_t lead = 0;
  while (lead + 1 < characters.size() && lead < SelectionCorrector::maximumTrimmedCharacters &&
         trims(characters[lead])) {
    ++lead;
  }
  std::vector<Span> out;
  for (const std::size_t l : {std::size_t{0}, lead}) {
    if (l != 0 || out.empty()) {
      std::size_t start = 0;
      for (std::size_t i = 0; i < l; ++i) start += characters[i].size();
      std::size_t kept = characters.size();
      std::size_t bytes = word.text.size();
      out.push_back(
          {{word.range.lowerBound + start, word.range.lowerBound + bytes}, word.text.substr(start, bytes - start)});
      std::size_t taken = 0;
      while (kept > l + 1 && taken < SelectionCorrector::maximumTrimmedCharacters && trims(characters[kept - 1])) {
        bytes -= characters[kept - 1].size();
        --kept;
        ++taken;
        out.push_back(
            {{word.range.lowerBound + start, word.range.lowerBound + bytes}, word.text.substr(start, bytes - start)});
      }
    }
    if (lead == 0) break;
  }
  return out;
}

// Whether each character, typed in `typed`, types punctuation on the same key in `target` (in
// some layout other than `typed` when no target is given): characters at a word's edge that the
// word can shed, because in the layout it goes to they are no letters of it.
bool retypesAsPunctuation(std::string_view characters, const LayoutTable& typed, const LayoutTable* target,
                          const std::vector<LayoutTable>& layouts) {
  bool all = true;
  unicode::forEachGrapheme(characters, [&](std::string_view c) {
    const auto stroke = typed.stroke(c);
    const auto punctuationIn = [&](const LayoutTable& layout) {
      const auto text = stroke ? layout.character(*stroke) : std::nullopt;
      return text && !text->empty() && !unicode::isLetter(*text);
    };
    if (target != nullptr) {
      all = punctuationIn(*target);
    } else {
      all = std::any_of(layouts.begin(), layouts.end(), [&](const LayoutTable& layout) {
        return layout.sourceID() != typed.sourceID() && punctuationIn(layout);
      });
    }
    return all;
  });
  return all;
}

// Whether the characters right before and right after a word are a pair of brackets ("[",
// "]"): whatever their keys type elsewhere, they wrap the word as typed. (Quotes are not taken
// so: a quote typed on the US layout is "Є" or "є" on the Ukrainian one, and "'udf'" typed in a
// Ukrainian text is quoted code.)
bool wrapsAsPair(std::string_view before, std::string_view after) {
  const std::vector<std::string_view> opening = unicode::graphemes(before);
  const std::vector<std::string_view> closing = unicode::graphemes(after);
  if (opening.empty() || closing.empty()) return false;
  const auto open = unicode::firstScalar(opening.back());
  const auto close = unicode::firstScalar(closing.front());
  if (!open || !close) return false;
  const auto o = static_cast<UChar32>(*open);
  return u_charType(o) == U_START_PUNCTUATION && u_getBidiPairedBracket(o) == static_cast<UChar32>(*close);
}

// A quotation mark ("'", "\"", "«"; not the backtick, which is "ё" on the Russian layout).
bool isQuotation(std::string_view c) {
  const auto first = unicode::firstScalar(c);
  return first && u_hasBinaryProperty(static_cast<UChar32>(*first), UCHAR_QUOTATION_MARK);
}

// The word without the quotation marks at its edges; the word itself when it has none or is
// nothing else.
Span withoutQuotes(const Span& word) {
  const std::vector<std::string_view> characters = unicode::graphemes(word.text);
  std::size_t first = 0;
  std::size_t last = characters.size();
  while (first + 1 < last && isQuotation(characters[first])) ++first;
  while (first + 1 < last && isQuotation(characters[last - 1])) --last;
  if (first == 0 && last == characters.size()) return word;
  const auto begin = static_cast<std::size_t>(characters[first].data() - word.text.data());
  const auto end =
      static_cast<std::size_t>(characters[last - 1].data() + characters[last - 1].size() - word.text.data());
  return Span{{word.range.lowerBound + begin, word.range.lowerBound + end}, word.text.substr(begin, end - begin)};
}

// Whether the typed text reads best as typed, ahead of every other reading by the margin.
bool readsRightByTheMargin(const Evidence& evidence, double margin) {
  const Reading* best = evidence.best();
  if (best == nullptr || LayoutDetector::normalised(best->text) != LayoutDetector::normalised(evidence.observed)) {
    return false;
  }
  return evidence.distinct.size() < 2 || margin <= best->value - evidence.distinct[1].value;
}

bool holdsNumber(std::string_view text) {
  bool found = false;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    const auto first = unicode::firstScalar(c);
    found = first && unicode::isNumeric(*first);
    return !found;
  });
  return found;
}

// The ending of a number written with a hyphen ("ve" of "2019-ve"): the word after its last
// hyphen, when a number stands right before that hyphen and the ending holds no number.
std::optional<Span> endingAfterNumber(const Span& word) {
  const std::size_t hyphen = word.text.rfind('-');
  if (hyphen == std::string::npos || hyphen == 0 || hyphen + 1 >= word.text.size()) return std::nullopt;
  const std::string_view before = std::string_view(word.text).substr(0, hyphen);
  const std::vector<std::string_view> characters = unicode::graphemes(before);
  const auto last = unicode::firstScalar(characters.back());
  if (!last || !unicode::isNumeric(*last)) return std::nullopt;
  const std::string ending = word.text.substr(hyphen + 1);
  if (holdsNumber(ending) || !hasLetter(ending)) return std::nullopt;
  return Span{{word.range.lowerBound + hyphen + 1, word.range.upperBound}, ending};
}

bool isMark(char32_t scalar) noexcept {
  const auto type = u_charType(static_cast<UChar32>(scalar));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The text without its combining marks (a stress mark over a vowel is typed on no key).
std::string withoutMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t scalar = unicode::decodeNext(text, pos);
    if (!isMark(scalar)) out.append(text.substr(start, pos - start));
  }
  return out;
}

// The rendering of a typed text with the typed text's combining marks put back on the
// characters their keys typed ("vjkj́rj" becomes "моло́ко", not "молоко").
std::string withMarks(std::string_view typed, std::string_view rendered) {
  const std::vector<std::string_view> from = unicode::graphemes(typed);
  const std::vector<std::string_view> to = unicode::graphemes(rendered);
  std::vector<std::string> marks(from.size());
  bool any = false;
  for (std::size_t i = 0; i < from.size(); ++i) {
    for (std::size_t pos = 0; pos < from[i].size();) {
      const std::size_t start = pos;
      if (isMark(unicode::decodeNext(from[i], pos))) {
        marks[i].append(from[i].substr(start, pos - start));
        any = true;
      }
    }
  }
  if (!any || from.size() != to.size()) return std::string(rendered);
  std::string out;
  out.reserve(rendered.size() + typed.size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    out += to[i];
    out += marks[i];
  }
  return out;
}

const Evidence::Rendering* rendering(const Evidence& evidence, const LayoutTable& layout) {
  const auto found = evidence.renderings.find(layout.sourceID());
  return found == evidence.renderings.end() ? nullptr : &found->second;
}

// How much better tokens score rendered in one layout than as typed, weighted by their characters.
struct Gain {
  double weighted = 0;
  std::int64_t characters = 0;
  bool changes = false;  // some token reads differently in the layout (kept only when asked for)

  // Adds a run of tokens; false when one of them has no rendering in the layout.
  template <class Tokens>
  bool add(const Tokens& run, const LayoutTable& layout, bool noteChanges) {
    for (const auto& t : run) {
      if (t.marksOnly) continue;
      const Evidence::Rendering* r = rendering(t.evidence, layout);
      if (r == nullptr) return false;
      weighted += (r->score - t.evidence.observedValue) * static_cast<double>(t.characters);
      characters += t.characters;
      if (noteChanges) changes = changes || differ(r->text, t.text);
    }
    return true;
  }

  [[nodiscard]] double mean() const { return weighted / static_cast<double>(characters); }
};

const std::shared_ptr<const LexiconOracle>& emptyLexicon() {
  static const std::shared_ptr<const LexiconOracle> empty = std::make_shared<EmptyLexicon>();
  return empty;
}

}  // namespace

SelectionCorrector::SelectionCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts, double contextMargin,
                                       std::shared_ptr<ExceptionIndex> exceptions, LexiconVeto lexiconVeto,
                                       std::shared_ptr<const LexiconOracle> lexicon)
    : detector_(std::move(detector)),
      layouts_(std::move(layouts)),
      contextMargin_(contextMargin),
      lexiconVeto_(lexiconVeto),
      lexicon_(lexicon ? std::move(lexicon) : emptyLexicon()),
      exceptions_(std::move(exceptions)) {
  std::stable_sort(layouts_.begin(), layouts_.end(), [](const LayoutTable& a, const LayoutTable& b) {
    return InputSourceID::preferredBefore(a.sourceID(), b.sourceID());
  });
  wordCharacters_ = std::make_shared<const CharacterSet>(LayoutDetector::wordCharacters(layouts_));
  for (const LayoutTable& layout : layouts_) {
    for (const auto& [character, key] : layout.reverseMap()) {
      if (!unicode::isLetter(character)) continue;
      for (const LayoutTable& other : layouts_) {
        const auto text = other.character(key);
        if (text && !text->empty() && !unicode::isLetter(*text)) {
          edgeLetters_.insert(character);
          break;
        }
      }
    }
  }
}

SelectionCorrector::SelectionCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts,
                                       const AggressivenessLevel& level, std::shared_ptr<ExceptionIndex> exceptions,
                                       std::shared_ptr<const LexiconOracle> lexicon)
    : SelectionCorrector(std::move(detector), std::move(layouts), level.policy.contextMargin, std::move(exceptions),
                         lexicon ? level.lexiconVeto : LexiconVeto::off, lexicon) {}

SelectionCorrection SelectionCorrector::correct(std::string_view text, const LayoutTable& active,
                                                std::string_view scope) const {
  return pass(text, active, scope, false);
}

SelectionCorrection SelectionCorrector::force(std::string_view text, const LayoutTable& active,
                                              std::string_view scope) const {
  return pass(text, active, scope, true);
}

std::optional<SelectionCorrector::Keys> SelectionCorrector::keysOf(std::string_view candidate,
                                                                   const LayoutTable& active) const {
  if (auto strokes = Transposer::keySequence(candidate, active)) return Keys{std::move(*strokes), active};
  for (const LayoutTable& layout : layouts_) {
    if (auto strokes = Transposer::keySequence(candidate, layout)) return Keys{std::move(*strokes), layout};
  }
  // Combining marks (stress marks) are typed on no key: the keys of the letters under them.
  const std::string bare = withoutMarks(candidate);
  if (bare.size() != candidate.size() && !bare.empty()) return keysOf(bare, active);
  return std::nullopt;
}

bool SelectionCorrector::edgesShed(std::string_view text, const LayoutTable& active) const {
  const std::string_view core = peeled(text, edgeLetters_);
  const auto keys = keysOf(text, active);
  if (!keys) return false;
  const auto front = static_cast<std::size_t>(core.data() - text.data());
  std::string_view before = text.substr(0, front);
  std::string_view after = text.substr(front + core.size());
  if (wrapsAsPair(before, after)) {
    // The brackets right around the word stay as they are.
    before.remove_suffix(unicode::graphemes(before).back().size());
    after.remove_prefix(unicode::graphemes(after).front().size());
  }
  return retypesAsPunctuation(before, keys->typed, nullptr, layouts_) &&
         retypesAsPunctuation(after, keys->typed, nullptr, layouts_);
}

std::optional<SelectionCorrector::Keys> SelectionCorrector::mixedKeystrokes(std::string_view candidate,
                                                                            const LayoutTable& active) const {
  std::vector<const LayoutTable*> order{&active};
  for (const LayoutTable& layout : layouts_) {
    if (layout.sourceID() != active.sourceID()) order.push_back(&layout);
  }
  std::vector<std::int64_t> counts(order.size(), 0);
  Keys keys;
  bool typeable = true;
  unicode::forEachGrapheme(candidate, [&](std::string_view c) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (const auto stroke = order[i]->stroke(c)) {
        keys.strokes.push_back(*stroke);
        ++counts[i];
        return true;
      }
    }
    typeable = false;
    return false;
  });
  if (!typeable) return std::nullopt;
  std::size_t most = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (counts[i] > counts[most]) most = i;
  }
  keys.typed = *order[most];
  return keys;
}

std::optional<SelectionCorrector::Token> SelectionCorrector::token(const Span& word, TextRange span,
                                                                   const LayoutTable& active, bool forced) const {
  std::optional<Token> fallback;
  bool readsRight = false;  // the whole word reads best as typed
  bool refused = false;     // a longer candidate read as something that could not replace it
  // Quotes typed around a word are no part of it: a word that reads right without them, by
  // the margin a correction needs, is taken as that and left as typed ("'hello'" is no
  // "єруддщє"; "'ne" may well be "эту").
  if (!forced) {
    if (const auto unquoted = withoutQuotes(word); unquoted.text.size() != word.text.size()) {
      if (auto keys = keysOf(unquoted.text, active)) {
        auto evidence = detector_.evidence(keys->strokes, keys->typed, layouts_, wordCharacters_, true);
        if (evidence && readsRightByTheMargin(*evidence, detector_.margin)) {
          return Token{unquoted.range,
                       span,
                       unquoted.text,
                       std::move(*evidence),
                       std::move(keys->typed),
                       characterCount(unquoted.text),
                       std::nullopt};
        }
      }
    }
  }
  for (Span& candidate : trimmings(word, *wordCharacters_, edgeLetters_)) {
    const std::size_t front = candidate.range.lowerBound - word.range.lowerBound;
    const std::size_t back = candidate.range.upperBound - word.range.lowerBound;
    // Letters are taken off only a word that does not read right as typed: "быть" is a word,
    // not a "б" before "ыть", and "ещё" no "ещ" and a backtick.
    if (readsRight && (front != 0 || hasLetter(std::string_view(word.text).substr(back)))) break;
    auto keys = keysOf(candidate.text, active);
    if (!keys && forced) keys = mixedKeystrokes(candidate.text, active);
    if (!keys) continue;
    auto evidence = detector_.evidence(keys->strokes, keys->typed, layouts_, wordCharacters_, !forced);
    if (!evidence) continue;
    const std::int64_t characters = characterCount(candidate.text);
    Token made{candidate.range, span,        std::move(candidate.text), std::move(*evidence), std::move(keys->typed),
               characters,      std::nullopt};
    const Reading* best = made.evidence.best();
    if (best == nullptr) return made;
    if (made.range == word.range) readsRight = !differ(best->text, made.text);
    // What a candidate leaves out before it, and after it once a longer candidate was refused,
    // must be punctuation in the layout it goes to, where it is retyped, or a pair of brackets
    // around it: ":" typed on the US layout is "Ж" in the Ukrainian one, so "crc:" is no
    // colon-ended word there.
    const std::string_view text(word.text);
    const bool paired = wrapsAsPair(text.substr(0, front), text.substr(back));
    const bool frontShed = front == 0 || paired ||
                           retypesAsPunctuation(text.substr(0, front), made.typed, &best->target, layouts_);
    const bool backShed = !refused || paired ||
                          retypesAsPunctuation(text.substr(back), made.typed, &best->target, layouts_);
    const bool beats = contextMargin_ <= made.evidence.delta(*best);
    // A candidate whose best reading could never replace it ("нщг," for "you?") gives way
    // to a shorter one.
    const bool replaces = !GuardList::checkSpan(best->text, *wordCharacters_) &&
                          !GuardList::checkToken(best->text, 1, *wordCharacters_);
    if (beats && replaces && frontShed && backShed) return made;
    if (beats && !replaces) refused = true;
    if (!fallback && frontShed) fallback = std::move(made);
  }
  return fallback;
}

double SelectionCorrector::bias(const Token& token, std::string_view scope) const {
  if (!exceptions_ || !token.exceptionKey) return 0;
  return exceptions_->bias(*token.exceptionKey, scope);
}

double SelectionCorrector::penalty(const Run& run, std::string_view scope) const {
  if (!exceptions_ || run.empty()) return 0;
  double sum = 0;
  std::int64_t total = 0;
  for (const Token& t : run) {
    if (!t.exceptionKey || t.marksOnly) continue;
    sum += exceptions_->bias(*t.exceptionKey, scope) * static_cast<double>(t.characters);
    total += t.characters;
  }
  return total == 0 ? 0 : sum / static_cast<double>(total);
}

const LayoutTable* SelectionCorrector::decide(const Run& run, double penalty,
                                              std::optional<LanguageTag> restrictedTo) const {
  const LayoutTable* kept = nullptr;
  double keptDelta = 0;
  // The best layout of each language, for the tie between Ukrainian and Russian below.
  std::map<LanguageTag, std::pair<const LayoutTable*, double>> bestOf;
  for (const LayoutTable& layout : layouts_) {
    const auto language = InputSourceID::language(layout.sourceID());
    if (restrictedTo && language != restrictedTo) continue;
    Gain gain;
    if (!gain.add(run, layout, false) || gain.characters == 0) continue;
    const double delta = gain.mean() - penalty;
    if (kept == nullptr || delta > keptDelta) {
      kept = &layout;
      keptDelta = delta;
    }
    if (language && (!bestOf.contains(*language) || delta > bestOf[*language].second)) {
      bestOf[*language] = {&layout, delta};
    }
  }
  std::int64_t characters = 0;
  for (const Token& t : run) characters += t.marksOnly ? 0 : t.characters;
  if (characters < detector_.guards.minimumLength || kept == nullptr || !(detector_.margin <= keptDelta))
    return nullptr;
  // The same keys often read as a word in both Ukrainian and Russian ("нові" and "новы"): when
  // both beat the margin, the one of which the lexicon knows more words is taken.
  const auto keptLanguage = InputSourceID::language(kept->sourceID());
  if (keptLanguage == LanguageTag::uk || keptLanguage == LanguageTag::ru) {
    const LanguageTag other = *keptLanguage == LanguageTag::uk ? LanguageTag::ru : LanguageTag::uk;
    const auto rival = bestOf.find(other);
    if (rival != bestOf.end() && detector_.margin <= rival->second.second &&
        knownWords(run, *rival->second.first) > knownWords(run, *kept)) {
      kept = rival->second.first;
    }
  }
  // The run must also hold a word of that many letters in the layout: short words go with
  // a word of their run, but a run of nothing else is no more a word than a short word
  // alone, which no layout may replace ("т. е." typed in Russian reads "n/ t/" in English,
  // the slash key giving a letter in no layout, and "т.е." reads "n/t/", no word of two letters).
  bool changes = false;
  bool holdsWord = false;
  for (const Token& t : run) {
    const Evidence::Rendering* r = t.marksOnly ? nullptr : rendering(t.evidence, *kept);
    if (r == nullptr) continue;
    changes = changes || differ(r->text, t.text);
    holdsWord = holdsWord || longestLetterRun(r->text) >= detector_.guards.minimumLength;
  }
  return changes && holdsWord ? kept : nullptr;
}

std::size_t SelectionCorrector::knownWords(const Run& run, const LayoutTable& layout) const {
  const auto language = InputSourceID::language(layout.sourceID());
  if (!language || !lexicon_->availableLanguages().contains(*language)) return 0;
  std::size_t known = 0;
  for (const Token& t : run) {
    const Evidence::Rendering* r = t.marksOnly ? nullptr : rendering(t.evidence, layout);
    if (r != nullptr && lexicon_->opinion(r->text, *language) == true) ++known;
  }
  return known;
}

const LayoutTable* SelectionCorrector::forcedTarget(const std::vector<Run>& runs) const {
  const LayoutTable* kept = nullptr;
  double keptScore = 0;
  bool anyToken = false;
  for (const Run& run : runs) anyToken = anyToken || !run.empty();
  if (!anyToken) return nullptr;
  for (const LayoutTable& layout : layouts_) {
    Gain gain;
    const bool rendered = std::all_of(runs.begin(), runs.end(),
                                      [&](const Run& run) { return gain.add(run, layout, true); });
    if (!rendered || !gain.changes || gain.characters == 0) continue;
    const double score = gain.mean();
    if (kept == nullptr || score > keptScore) {
      kept = &layout;
      keptScore = score;
    }
  }
  return kept;
}

bool SelectionCorrector::vetoed(const Token& token, std::string_view replacement) const {
  if (lexiconVeto_ == LexiconVeto::off) return false;
  const std::string wanted = LayoutDetector::normalised(replacement);
  std::vector<GuardList::LexiconTarget> readings;
  for (const auto& [sourceID, r] : token.evidence.renderings) {
    const auto language = InputSourceID::language(sourceID);
    if (language && LayoutDetector::normalised(r.text) == wanted) readings.push_back({r.text, *language});
  }
  const auto typedLanguage = InputSourceID::language(token.typed.sourceID());
  if (!typedLanguage) return false;
  return GuardList::lexiconVeto(lexiconVeto_, token.text, typedLanguage, readings, *lexicon_);
}

void SelectionCorrector::punctuationEdits(std::string_view text, const Run& run, const LayoutTable& target,
                                          std::vector<Edit>& edits, const std::vector<bool>& leftOut) const {
  if (run.empty()) return;
  const LayoutTable& typed = run.front().typed;
  // The tokens are in text order, so the tokens of one span are neighbours and one index,
  // moving forward with the characters, finds the token that may hold a character.
  std::optional<TextRange> lastSpan;
  std::size_t next = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Token& t = run[i];
    // The span of a word left on its punctuation keys stays as typed.
    if (lastSpan == t.span || (i < leftOut.size() && leftOut[i])) continue;
    lastSpan = t.span;
    const std::string_view span = t.span.of(text);
    unicode::forEachGrapheme(span, [&](std::string_view c) {
      const std::size_t position = t.span.lowerBound + static_cast<std::size_t>(c.data() - span.data());
      while (next < run.size() && run[next].range.upperBound <= position) ++next;
      const bool inToken = next < run.size() && run[next].range.contains(position);
      if (inToken) return true;
      const auto stroke = typed.stroke(c);
      if (!stroke) return true;
      const auto retyped = target.character(*stroke);
      if (!retyped || retyped->empty() || !differ(*retyped, c) || unicode::isLetter(*retyped)) return true;
      edits.push_back({{position, position + c.size()},
                       std::string(c),
                       std::string(*retyped),
                       0,
                       target.sourceID(),
                       typed.sourceID()});
      return true;
    });
  }
}

bool SelectionCorrector::readsAsAWord(const Evidence::Rendering& rendering, const LayoutTable& layout) const {
  // Letters, and after them only punctuation ("є." for "'/"), which the layout's language model
  // reads no worse than text it never saw: "її" and "є" do, "єє" for a pair of quotes does not.
  bool letters = true;
  bool after = false;  // past the letters
  std::size_t count = 0;
  unicode::forEachGrapheme(rendering.text, [&](std::string_view c) {
    if (unicode::isLetter(c) || Apostrophe::isVariant(c)) {
      letters = !after;
      ++count;
    } else {
      after = true;
    }
    return letters;
  });
  letters = letters && count > 0;
  const auto language = InputSourceID::language(layout.sourceID());
  const auto model = language ? detector_.models.find(*language) : detector_.models.end();
  return letters && model != detector_.models.end() && rendering.score >= model->second.floor();
}

void SelectionCorrector::decidedEdits(const Run& run, const LayoutTable& target, std::string_view text,
                                      std::vector<Edit>& edits, std::vector<Abandoned>& abandoned) const {
  bool converted = false;
  // Words typed on punctuation keys go with a run that speaks for them: its words hold that many
  // letters as typed ("fd" alone does not make "<" a "Б").
  std::int64_t letters = 0;
  for (const Token& t : run) {
    if (t.marksOnly) continue;
    unicode::forEachGrapheme(t.text, [&](std::string_view c) {
      if (unicode::isLetter(c)) ++letters;
      return true;
    });
  }
  std::vector<bool> leftOut(run.size(), false);  // words on punctuation keys left as typed
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Token& t = run[i];
    const Evidence::Rendering* r = rendering(t.evidence, target);
    // A capital is taken only where a sentence begins ("}]" is "Її" there, "<" no "Б" in a line of code).
    if (t.marksOnly && (r == nullptr || !differ(r->text, t.text) || letters < minimumRunLettersForMarks ||
                        !readsAsAWord(*r, target) || (Sentences::beginsWithCapital(r->text) && !t.beginsSentence))) {
      leftOut[i] = true;
      continue;
    }
    if (r == nullptr || !differ(r->text, t.text)) continue;
    const bool passes = !GuardList::checkSpan(r->text, *wordCharacters_) &&
                        !GuardList::checkToken(r->text, 1, *wordCharacters_) && !vetoed(t, r->text);
    if (passes) {
      edits.push_back({t.range, t.text, withMarks(t.text, r->text), r->score - t.evidence.observedValue,
                       target.sourceID(), t.typed.sourceID()});
      converted = true;
    } else {
      const Reading* best = t.evidence.best();
      abandoned.push_back({t.range, t.text, r->text, std::nullopt, best != nullptr ? best->text : std::string()});
    }
  }
  // Punctuation is retyped only around words that were retyped: a run whose every word
  // stays as it is was typed in its layout, and so was its punctuation.
  if (converted) punctuationEdits(text, run, target, edits, leftOut);
}

void SelectionCorrector::perTokenEdits(const Run& run, const GuardList& guards, std::string_view scope,
                                       std::vector<Edit>& edits, std::vector<Abandoned>& abandoned) const {
  for (const Token& t : run) {
    const Reading* best = t.marksOnly ? nullptr : t.evidence.best();
    if (best == nullptr || !detector_.acceptableIgnoringMargin(*best, t.evidence)) continue;
    const double delta = t.evidence.delta(*best);
    if (!(detector_.margin <= delta - bias(t, scope))) continue;
    const bool passes = !guards.checkSpan(best->text) && !guards.checkToken(best->text) && !vetoed(t, best->text);
    if (passes) {
      edits.push_back(
          {t.range, t.text, withMarks(t.text, best->text), delta, best->target.sourceID(), t.typed.sourceID()});
    } else {
      abandoned.push_back({t.range, t.text, best->text, std::nullopt, best->text});
    }
  }
}

void SelectionCorrector::forcedEdits(const Run& run, const LayoutTable& target, std::string_view text,
                                     std::vector<Edit>& edits) const {
  bool converted = false;
  for (const Token& t : run) {
    const Evidence::Rendering* r = rendering(t.evidence, target);
    if (r == nullptr || !differ(r->text, t.text)) continue;
    edits.push_back({t.range, t.text, withMarks(t.text, r->text), r->score - t.evidence.observedValue,
                     target.sourceID(), t.typed.sourceID()});
    converted = true;
  }
  if (converted) punctuationEdits(text, run, target, edits);
}

std::vector<std::size_t> SelectionCorrector::sentencesOf(std::string_view text, const std::vector<Span>& spans,
                                                         const std::vector<Run>& runs,
                                                         const std::vector<const LayoutTable*>& layouts,
                                                         std::string_view scope) const {
  // The first and the last word of each span, with the layout each goes to.
  struct Placed {
    const Token* token = nullptr;
    const LayoutTable* layout = nullptr;
  };
  std::vector<Placed> firstOf(spans.size());
  std::vector<Placed> lastOf(spans.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (const Token& t : runs[r]) {
      const LayoutTable* goes = layouts[r];
      if (goes == nullptr) {
        const Reading* best = t.evidence.best();
        const bool corrected = best != nullptr && detector_.acceptableIgnoringMargin(*best, t.evidence) &&
                               detector_.margin <= t.evidence.delta(*best) - bias(t, scope);
        goes = corrected ? &best->target : &t.typed;
      }
      const auto at = std::lower_bound(spans.begin(), spans.end(), t.span.lowerBound,
                                       [](const Span& s, std::size_t lower) { return s.range.lowerBound < lower; });
      const auto index = static_cast<std::size_t>(at - spans.begin());
      if (firstOf[index].token == nullptr) firstOf[index] = {&t, goes};
      lastOf[index] = {&t, goes};
    }
  }
  // A word as it will stand: its rendering in the layout it goes to.
  const auto standing = [](const Placed& p) -> std::string {
    const Evidence::Rendering* r = rendering(p.token->evidence, *p.layout);
    return r != nullptr ? r->text : p.token->text;
  };
  // Punctuation retyped on the same keys in the layout the word before goes to, as the
  // punctuation edits retype it; a key that types a letter there stays as typed.
  const auto retyped = [](std::string_view characters, const Placed& p) {
    std::string out;
    unicode::forEachGrapheme(characters, [&](std::string_view c) {
      const auto stroke = p.token->typed.stroke(c);
      const auto there = stroke ? p.layout->character(*stroke) : std::nullopt;
      out += there && !there->empty() && !unicode::isLetter(*there) ? *there : c;
      return true;
    });
    return out;
  };
  std::vector<std::size_t> sentence(spans.size(), 0);
  bool ended = false;
  Placed latest;  // the last word before, where the text's keys were last read
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span& span = spans[i];
    if (i > 0) {
      const bool capital = firstOf[i].token != nullptr ? Sentences::beginsWithCapital(standing(firstOf[i]))
                                                       : Sentences::beginsWithCapital(span.text);
      sentence[i] = sentence[i - 1] + (ended && capital ? 1 : 0);
    }
    // How the span ends: its last word as it will stand and the keys after it retyped there
    // ("cghfdb&" is "справи?"). A span without a word to correct ends one as typed, or read on
    // the keys of the words before it ("0/9/5/" or "NBG/" among Ukrainian words ends with a stop).
    if (lastOf[i].token != nullptr) {
      latest = lastOf[i];
      const std::size_t after = std::min(span.range.upperBound, latest.token->range.upperBound);
      ended = Sentences::ends(standing(latest) + retyped(text.substr(after, span.range.upperBound - after), latest));
    } else {
      ended = Sentences::ends(span.text) || (latest.token != nullptr && Sentences::ends(retyped(span.text, latest)));
    }
  }
  return sentence;
}

SelectionCorrection SelectionCorrector::pass(std::string_view text, const LayoutTable& active, std::string_view scope,
                                             bool forced) const {
  const std::int64_t minimumLength = detector_.guards.minimumLength;
  const GuardList guards{minimumLength, *wordCharacters_};
  const std::vector<Span> spans = Tokenizer::spans(text);

  std::size_t guardSkips = 0;
  std::vector<Run> runs;
  Run group;
  std::vector<Skip> skipped;
  auto close = [&] {
    // Marks alone are no run.
    if (std::any_of(group.begin(), group.end(), [](const Token& t) { return !t.marksOnly; })) {
      runs.push_back(std::move(group));
    }
    group.clear();
  };

  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span& span = spans[i];
    if (i > 0) {
      const std::string_view between = text.substr(spans[i - 1].range.upperBound,
                                                   span.range.lowerBound - spans[i - 1].range.upperBound);
      bool lineBreak = false;
      unicode::forEachGrapheme(between, [&](std::string_view c) {
        lineBreak = Tokenizer::isLineBreak(c);
        return !lineBreak;
      });
      if (lineBreak) close();
    }
    auto spanReason = guards.checkSpan(span.text);
    if (spanReason == GuardReason::identifier || spanReason == GuardReason::emailOrMention) {
      // A quote or colon typed in another layout reads as a mention or a case step ("ljcdsl@",
      // "філувЖ"); the span without its edge characters is judged instead.
      if (!guards.checkSpan(peeled(span.text, edgeLetters_)) && edgesShed(span.text, active)) spanReason.reset();
    }
    // A span with digits is left as typed but for the endings of its hyphenated numbers: the
    // "ve" of "2019-ve" is the word piece "му".
    const bool numbered = spanReason == GuardReason::digits;
    if (const auto reason = spanReason) {
      ++guardSkips;
      skipped.push_back({span.range, span.text, *reason});
      close();
      if (!numbered) continue;
    }
    for (Span word : Tokenizer::words(text, span.range, *wordCharacters_)) {
      if (numbered) {
        auto piece = holdsNumber(word.text) ? endingAfterNumber(word) : std::nullopt;
        if (!piece) {
          close();
          continue;
        }
        word = std::move(*piece);
      }
      if (!forced) {
        auto wordReason = guards.checkToken(word.text);
        if (wordReason && *wordReason != GuardReason::tooShort) {
          // Stops or quotes typed in another layout ("руддщююю" for "hello...") are judged
          // without the edge characters that carry them.
          const std::string_view core = peeled(word.text, edgeLetters_);
          if (core.size() != word.text.size() && !guards.checkToken(core) && edgesShed(word.text, active)) {
            wordReason.reset();
          }
        }
        if (const auto reason = wordReason) {
          skipped.push_back({word.range, word.text, *reason});
          if (*reason != GuardReason::tooShort) {
            close();
            continue;
          }
        }
      }
      auto made = token(word, span.range, active, forced);
      if (!made) {
        close();
        continue;
      }
      if (exceptions_) {
        made->exceptionKey = ExceptionKey::fromText(made->text, made->typed);
        if (made->exceptionKey && exceptions_->isHardSkipped(*made->exceptionKey, scope)) {
          skipped.push_back({made->range, made->text, GuardReason::userException});
          close();
          continue;
        }
      }
      // Punctuation is turned into letters only with a run of words, where it reads as a word
      // ("}] ,fnmrb" is "Її батьки", but "''" stays, though it reads "єє"); the run goes on around it.
      if (!hasLetter(made->text)) {
        // Taken whole only, and only as a word of its own, with no letters in its span besides:
        // ";" of ";;" would read "ж" and leave the other as it is, and "fd);" holds code.
        const std::string_view before = text.substr(span.range.lowerBound,
                                                    made->range.lowerBound - span.range.lowerBound);
        const std::string_view after = text.substr(made->range.upperBound,
                                                   span.range.upperBound - made->range.upperBound);
        if (forced || made->range != word.range || hasLetter(before) || hasLetter(after)) continue;
        made->marksOnly = true;
      }
      if (!forced && made->characters >= minimumLength) {
        const Reading* best = made->evidence.best();
        if (best != nullptr && !differ(best->text, made->text)) {
          close();
          continue;
        }
      }
      if (!group.empty()) {
        const Token& last = group.back();
        const auto a = leadingScript(last.text);
        const auto b = leadingScript(made->text);
        if ((a && b && *a != *b) || last.typed.sourceID() != made->typed.sourceID()) close();
      }
      group.push_back(std::move(*made));
    }
  }
  close();

  SelectionCorrection result;
  result.original = std::string(text);
  std::vector<Edit> edits;
  if (forced) {
    if (const LayoutTable* target = forcedTarget(runs)) {
      for (const Run& run : runs) forcedEdits(run, *target, text, edits);
      const auto language = InputSourceID::language(target->sourceID());
      if (language == LanguageTag::uk || language == LanguageTag::ru) result.pooledLanguage = language;
    }
  } else {
    // Each run decided alone first: the layouts it goes to tell where its sentences end. A run
    // that goes on over a sentence's end is cut there and its pieces decided alone, so that a
    // Russian sentence typed right after a Ukrainian one is read as Russian.
    std::vector<const LayoutTable*> first;
    first.reserve(runs.size());
    for (const Run& run : runs) first.push_back(decide(run, penalty(run, scope), std::nullopt));
    const std::vector<std::size_t> sentence = sentencesOf(text, spans, runs, first, scope);
    const auto spanOf = [&](const Token& t) {
      const auto at = std::lower_bound(spans.begin(), spans.end(), t.span.lowerBound,
                                       [](const Span& s, std::size_t lower) { return s.range.lowerBound < lower; });
      return static_cast<std::size_t>(at - spans.begin());
    };
    std::vector<Run> cut;
    std::vector<const LayoutTable*> layoutOfCut;
    std::vector<std::size_t> sentenceOfCut;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const std::size_t pieces = cut.size();
      for (Token& t : runs[r]) {
        const std::size_t index = spanOf(t);
        const std::size_t s = sentence[index];
        t.beginsSentence = t.span.lowerBound == t.range.lowerBound && (index == 0 || s != sentence[index - 1]);
        if (cut.size() == pieces || sentenceOfCut.back() != s) {
          cut.emplace_back();
          sentenceOfCut.push_back(s);
        }
        cut.back().push_back(std::move(t));
      }
      if (cut.size() == pieces + 1) {
        layoutOfCut.push_back(first[r]);
        continue;
      }
      for (std::size_t p = pieces; p < cut.size(); ++p) {
        layoutOfCut.push_back(decide(cut[p], penalty(cut[p], scope), std::nullopt));
      }
    }

    struct Decided {
      const Run* run;
      const LayoutTable* layout;
      std::size_t sentence;
    };
    std::vector<Decided> decided;
    std::vector<const Run*> undecided;
    for (std::size_t r = 0; r < cut.size(); ++r) {
      if (layoutOfCut[r] != nullptr) {
        decided.push_back({&cut[r], layoutOfCut[r], sentenceOfCut[r]});
      } else {
        undecided.push_back(&cut[r]);
      }
    }

    // Pool the Cyrillic runs of each sentence to the language that holds more of it (Russian on
    // a tie). The result names the language that holds more of the whole text.
    const auto pooledOf = [](const std::map<LanguageTag, std::int64_t>& totals) -> std::optional<LanguageTag> {
      if (totals.empty()) return std::nullopt;
      const std::int64_t uk = totals.contains(LanguageTag::uk) ? totals.at(LanguageTag::uk) : -1;
      const std::int64_t ru = totals.contains(LanguageTag::ru) ? totals.at(LanguageTag::ru) : -1;
      return uk > ru ? LanguageTag::uk : LanguageTag::ru;
    };
    std::map<std::size_t, std::map<LanguageTag, std::int64_t>> totals;
    std::map<LanguageTag, std::int64_t> overall;
    for (const Decided& d : decided) {
      const auto language = InputSourceID::language(d.layout->sourceID());
      if (language != LanguageTag::uk && language != LanguageTag::ru) continue;
      std::int64_t characters = 0;
      for (const Token& t : *d.run) characters += t.marksOnly ? 0 : t.characters;
      totals[d.sentence][*language] += characters;
      overall[*language] += characters;
    }
    result.pooledLanguage = pooledOf(overall);
    for (Decided& d : decided) {
      const auto language = InputSourceID::language(d.layout->sourceID());
      if (language != LanguageTag::uk && language != LanguageTag::ru) continue;
      const auto pooled = pooledOf(totals[d.sentence]);
      if (!pooled || language == pooled) continue;
      if (const LayoutTable* again = decide(*d.run, penalty(*d.run, scope), pooled)) d.layout = again;
    }

    for (const Decided& d : decided) decidedEdits(*d.run, *d.layout, text, edits, result.abandoned);
    for (const Run* run : undecided) perTokenEdits(*run, guards, scope, edits, result.abandoned);
  }

  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.range.lowerBound < b.range.lowerBound; });
  // Two runs that share a span may both retype a character between their words; the first
  // edit of a stretch of text wins, so that every character is replaced at most once.
  for (const Edit& edit : edits) {
    if (!result.edits.empty() && edit.range.lowerBound < result.edits.back().range.upperBound) continue;
    result.edits.push_back(edit);
  }
  for (Skip& skip : skipped) {
    // The edits are sorted and apart: at most one begins where the skip does.
    const auto at = std::lower_bound(result.edits.begin(), result.edits.end(), skip.range.lowerBound,
                                     [](const Edit& e, std::size_t lower) { return e.range.lowerBound < lower; });
    const bool edited = at != result.edits.end() && at->range == skip.range;
    if (!edited) result.skipped.push_back(std::move(skip));
  }
  result.corrected = SelectionCorrection::apply(result.edits, text);
  result.guardSkipRatio = spans.empty()
                              ? 0
                              : std::min(1.0, static_cast<double>(guardSkips) / static_cast<double>(spans.size()));
  return result;
}

std::vector<SelectionCorrector::LadderWord> SelectionCorrector::ladder(std::string_view text,
                                                                       const LayoutTable& active) const {
  std::vector<LadderWord> out;
  for (const Span& span : Tokenizer::spans(text)) {
    for (const Span& word : Tokenizer::words(text, span.range, *wordCharacters_)) {
      LadderWord entry{word.text, {}};
      bool chosen = false;
      for (const Span& candidate : trimmings(word, *wordCharacters_, edgeLetters_)) {
        LadderStep step{candidate.text, std::nullopt, 0, false};
        const auto keys = keysOf(candidate.text, active);
        const auto evidence = keys ? detector_.evidence(keys->strokes, keys->typed, layouts_, wordCharacters_, true)
                                   : std::nullopt;
        if (evidence) {
          if (const Reading* best = evidence->best()) {
            step.best = best->text;
            step.delta = evidence->delta(*best);
            if (contextMargin_ <= step.delta) {
              step.chosen = !chosen;
              chosen = true;
            }
          } else {
            step.chosen = !chosen;
            chosen = true;
          }
        }
        entry.steps.push_back(std::move(step));
      }
      out.push_back(std::move(entry));
    }
  }
  return out;
}

}  // namespace morvelt::layout
