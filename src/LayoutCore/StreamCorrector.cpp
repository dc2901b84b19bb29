#include "LayoutCore/StreamCorrector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/Sentences.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

#include <unicode/uchar.h>

namespace morvelt::layout {
namespace {

// The variant of a reading typed in the layout `id`, if any.
const Reading::Variant* variantIn(const Reading& reading, std::string_view id) {
  const auto it = std::find_if(reading.group.begin(), reading.group.end(),
                               [&](const Reading::Variant& v) { return v.target.sourceID() == id; });
  return it == reading.group.end() ? nullptr : &*it;
}

constexpr std::uint32_t kBitKeyCodes = 128;
constexpr std::uint32_t kBitStates = 8;

bool isQuotationMark(char32_t scalar) {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_QUOTATION_MARK) != 0;
}

// Whether a character is a digit (of any script).
bool isDigit(std::string_view text) {
  const auto first = unicode::firstScalar(text);
  return first && unicode::isNumeric(*first);
}

bool isQuotation(std::string_view text) {
  const auto first = unicode::firstScalar(text);
  return first && isQuotationMark(*first);
}

// Whether a character may stand right before a word in prose: not a symbol ("№"), not a stop or comma,
// not a closing bracket or quote.
bool mayOpen(std::string_view text) {
  const auto first = unicode::firstScalar(text);
  if (!first) return false;
  if (isQuotationMark(*first)) return true;
  const auto c = static_cast<UChar32>(*first);
  const auto type = u_charType(c);
  return type != U_MATH_SYMBOL && type != U_CURRENCY_SYMBOL && type != U_MODIFIER_SYMBOL && type != U_OTHER_SYMBOL &&
         type != U_END_PUNCTUATION && type != U_FINAL_PUNCTUATION &&
         !u_hasBinaryProperty(c, UCHAR_TERMINAL_PUNCTUATION);
}

// Whether a character may stand right after a word in prose: not an opening bracket or quote.
bool mayClose(std::string_view text) {
  const auto first = unicode::firstScalar(text);
  if (!first) return false;
  if (isQuotationMark(*first)) return true;
  const auto type = u_charType(static_cast<UChar32>(*first));
  return type != U_START_PUNCTUATION && type != U_INITIAL_PUNCTUATION;
}

bool normalisedEqual(std::string_view a, std::string_view b) {
  return LayoutDetector::normalised(a) == LayoutDetector::normalised(b);
}

std::optional<std::size_t> strokeBit(KeyStroke key) noexcept {
  if (key.keyCode >= kBitKeyCodes || key.modState >= kBitStates) return std::nullopt;
  return static_cast<std::size_t>(key.keyCode) * kBitStates + key.modState;
}

// Where the ending of a number written with a hyphen begins ("ve" of "2019-ve"): the keys after
// the last hyphen that follows a digit, when they type no digit or hyphen themselves.
std::optional<std::size_t> numberEndingStart(std::span<const KeyStroke> keys, const LayoutTable& active) {
  const auto typed = [&](std::size_t i) { return active.character(keys[i]).value_or(std::string_view()); };
  for (std::size_t i = keys.size(); i-- > 1;) {
    const std::string_view c = typed(i);
    if (isDigit(c)) return std::nullopt;
    if (c != "-") continue;
    if (!isDigit(typed(i - 1)) || i + 1 == keys.size()) return std::nullopt;
    return i + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(Invalidation reason) noexcept {
  switch (reason) {
    case Invalidation::caretMoved: return "caretMoved";
    case Invalidation::focusChanged: return "focusChanged";
    case Invalidation::layoutChanged: return "layoutChanged";
    case Invalidation::chord: return "chord";
    case Invalidation::syntheticInput: return "syntheticInput";
    case Invalidation::textReplacedExternally: return "textReplacedExternally";
    case Invalidation::secureInput: return "secureInput";
  }
  return "";
}

std::optional<Invalidation> invalidation(std::string_view raw) noexcept {
  for (Invalidation reason : allInvalidations) {
    if (rawValue(reason) == raw) return reason;
  }
  return std::nullopt;
}

StreamCorrector::StreamCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts,
                                 std::shared_ptr<ExceptionIndex> exceptions)
    : detector_(std::move(detector)), layouts_(std::move(layouts)), exceptions_(std::move(exceptions)) {
  wordCharacters_ = LayoutDetector::wordCharacters(layouts_);
  for (const LayoutTable& layout : layouts_) {
    for (const auto& [character, key] : layout.reverseMap()) {
      if (!unicode::isLetter(character)) continue;
      if (const auto bit = strokeBit(key)) {
        letterStrokeBits_.set(*bit);
      } else {
        otherLetterStrokes_.push_back(key);
      }
    }
  }
  std::sort(otherLetterStrokes_.begin(), otherLetterStrokes_.end());
  otherLetterStrokes_.erase(std::unique(otherLetterStrokes_.begin(), otherLetterStrokes_.end()),
                            otherLetterStrokes_.end());
}

StreamCorrector::StreamCorrector(LayoutDetector detector, std::vector<LayoutTable> layouts,
                                 const AggressivenessLevel& level, std::shared_ptr<ExceptionIndex> exceptions)
    : StreamCorrector(std::move(detector), std::move(layouts), std::move(exceptions)) {
  triggers_ = level.commitTriggers;
}

bool StreamCorrector::typesALetter(KeyStroke key) const noexcept {
  if (const auto bit = strokeBit(key)) return letterStrokeBits_.test(*bit);
  return std::binary_search(otherLetterStrokes_.begin(), otherLetterStrokes_.end(), key);
}

std::optional<std::string_view> StreamCorrector::layoutID() const noexcept {
  if (!hasLayoutID_) return std::nullopt;
  if (!longLayoutID_.empty()) return std::string_view(longLayoutID_);
  return std::string_view(layoutID_.data(), layoutIDBytes_);
}

void StreamCorrector::setLayoutID(std::string_view id) {
  hasLayoutID_ = true;
  if (id.size() <= layoutID_.size()) {
    std::memcpy(layoutID_.data(), id.data(), id.size());
    layoutIDBytes_ = id.size();
    longLayoutID_.clear();
  } else {
    longLayoutID_.assign(id);  // no known layout has an identifier this long
  }
}

std::int64_t StreamCorrector::bufferedCharacters() const {
  return static_cast<std::int64_t>(unicode::graphemeCount(observed()));
}

bool StreamCorrector::isTrigger(std::string_view character, KeyStroke key, CommitTriggers triggers) const noexcept {
  if (character.empty()) return false;
  // A single scalar is one character; only longer outputs need the cluster count.
  std::size_t end = 0;
  const char32_t first = unicode::decodeNext(character, end);
  if (end != character.size() && unicode::graphemeCount(character) != 1) return false;
  // White space includes every line break (U+000A..U+000D, U+0085, U+2028, U+2029).
  if (unicode::isWhitespace(first)) return triggers.contains(CommitTriggers::whitespace);
  if (unicode::isPunctuationOrSymbol(first)) {
    return triggers.contains(CommitTriggers::punctuation) && !typesALetter(key);
  }
  return false;
}

std::optional<Correction> StreamCorrector::typed(KeyStroke key, const LayoutTable& layout,
                                                 const StreamContext& context) {
  if (context.secureInputActive) {
    invalidate(Invalidation::secureInput);
    return std::nullopt;
  }
  if (context.originWasSynthetic) {
    invalidate(Invalidation::syntheticInput);
    return std::nullopt;
  }
  if (std::find(structuralKeyCodes.begin(), structuralKeyCodes.end(), key.keyCode) != structuralKeyCodes.end()) {
    invalidate(Invalidation::textReplacedExternally);
    return std::nullopt;
  }
  std::string_view character;
  if (key.keyCode == spaceKeyCode) {
    character = " ";
  } else if (const auto typedText = layout.character(key)) {
    character = *typedText;
  }
  if (character.empty()) {
    invalidate(Invalidation::chord);
    return std::nullopt;
  }
  if (const auto current = layoutID(); current && *current != layout.sourceID()) {
    invalidate(Invalidation::layoutChanged);
  }
  setLayoutID(layout.sourceID());

  const CommitTriggers triggers = context.triggers.value_or(triggers_);
  if (isTrigger(character, key, triggers)) return commit(character, layout, context.bundleID.value_or(""));

  if (keyCount_ == keys_.size() || observedBytes_ + character.size() > observed_.size()) {
    // Longer than any word worth correcting: drop it and wait for the next commit.
    keyCount_ = 0;
    observedBytes_ = 0;
    poisoned_ = true;
    return std::nullopt;
  }
  keys_[keyCount_++] = key;
  std::memcpy(observed_.data() + observedBytes_, character.data(), character.size());
  observedBytes_ += character.size();
  return std::nullopt;
}

void StreamCorrector::reset() noexcept {
  keyCount_ = 0;
  observedBytes_ = 0;
  hasLayoutID_ = false;
  poisoned_ = false;
}

void StreamCorrector::invalidate(Invalidation reason) noexcept {
  run_.reset();
  waiting_.clear();
  keyCount_ = 0;
  observedBytes_ = 0;
  hasLayoutID_ = false;
  poisoned_ = true;
  if (reason == Invalidation::secureInput || reason == Invalidation::focusChanged) forgetLanguage();
}

void StreamCorrector::deletedBackward() noexcept {
  if (observedBytes_ == 0) {
    invalidate(Invalidation::textReplacedExternally);
    return;
  }
  const std::string_view text = observed();
  std::size_t lastStart = 0;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    lastStart = static_cast<std::size_t>(c.data() - text.data());
    return true;
  });
  observedBytes_ = lastStart;
  if (keyCount_ > 0) --keyCount_;
}

std::optional<LanguageTag> StreamCorrector::sentenceLanguage() const noexcept {
  // Only the lexicon's word: the models' votes in a sentence's first words tell its language too
  // weakly to overrule the reading they chose.
  if (sentenceHeard_[0] == sentenceHeard_[1]) return std::nullopt;
  return sentenceHeard_[0] > sentenceHeard_[1] ? LanguageTag::uk : LanguageTag::ru;
}

void StreamCorrector::heardLanguage(LanguageTag language) noexcept {
  const auto count = [](std::uint8_t& heard) { heard = static_cast<std::uint8_t>(std::min(heard + 1, 255)); };
  if (language == LanguageTag::uk) count(sentenceHeard_[0]);
  if (language == LanguageTag::ru) count(sentenceHeard_[1]);
  vote(language);
}

StreamCorrector::Memory StreamCorrector::memory() const noexcept {
  // The language that clearly leads among votes: at least two of them and more than half.
  const auto leading = [&](std::size_t from, bool clearly) -> std::optional<LanguageTag> {
    std::size_t uk = 0;
    std::size_t ru = 0;
    for (std::size_t i = from; i < historyCount_; ++i) {
      if (history_[i] == LanguageTag::uk) ++uk;
      if (history_[i] == LanguageTag::ru) ++ru;
    }
    const std::size_t lead = std::max(uk, ru);
    if (uk == ru || (clearly && (lead < 2 || 2 * lead <= historyCount_ - from))) return std::nullopt;
    return uk > ru ? LanguageTag::uk : LanguageTag::ru;
  };
  const std::size_t sentence = std::min(sentenceVotes_, historyCount_);
  if (sentence == historyCount_) return {leading(0, true)};
  // A sentence after another: its own words lead, and the words before it only back the language
  // that leads among them.
  if (const auto own = leading(historyCount_ - sentence, true)) return {own};
  const auto own = leading(historyCount_ - sentence, false);
  if (!own || leading(0, true) != own) return {};
  return {own, true};
}

void StreamCorrector::vote(std::optional<LanguageTag> language) noexcept {
  if (!language || *language == LanguageTag::en) return;
  if (historyCount_ == historyLength) {
    std::move(history_.begin() + 1, history_.end(), history_.begin());
    --historyCount_;
  }
  history_[historyCount_++] = *language;
  sentenceVotes_ = std::min(sentenceVotes_ + 1, historyCount_);
}

void StreamCorrector::voteNotCorrected(const Reading& reading) noexcept {
  std::optional<LanguageTag> only;
  for (const Reading::Variant& variant : reading.group) {
    const auto language = InputSourceID::language(variant.target.sourceID());
    if (!language) continue;
    if (only && *only != *language) return;  // the keys read alike in two languages: no vote
    only = language;
  }
  vote(only);
}

bool StreamCorrector::standsAsAWord(std::string_view text, std::string_view typed) const {
  if (text.empty() || normalisedEqual(text, typed)) return false;
  if (GuardList::checkSpan(text, wordCharacters_) || GuardList::checkToken(text, 1, wordCharacters_)) return false;
  const auto first = unicode::graphemes(text);
  return unicode::isLetter(first.front());
}

bool StreamCorrector::acceptableWithOthers(const Reading& reading, const Evidence& evidence) const {
  if (detector_.acceptableIgnoringMargin(reading, evidence)) return true;
  return static_cast<std::int64_t>(unicode::graphemeCount(evidence.observed)) < detector_.guards.minimumLength &&
         standsAsAWord(reading.text, evidence.observed);
}

std::optional<StreamCorrector::Chosen> StreamCorrector::inRun(const Evidence& evidence, const Run& run, double penalty,
                                                              std::size_t characters, bool newSentence) const {
  // Whether a reading reads alike in every Ukrainian and Russian layout: its language changes nothing.
  const auto languageFree = [&](const Reading::Variant& v) {
    const auto language = InputSourceID::language(v.target.sourceID());
    if (language != LanguageTag::uk && language != LanguageTag::ru) return true;
    return std::all_of(evidence.renderings.begin(), evidence.renderings.end(), [&](const auto& entry) {
      const auto there = InputSourceID::language(entry.first);
      return (there != LanguageTag::uk && there != LanguageTag::ru) || normalisedEqual(entry.second.text, v.text);
    });
  };
  const Reading* best = evidence.best();
  // A word that reads right as typed ends the run.
  if (best == nullptr || normalisedEqual(best->text, evidence.observed)) return std::nullopt;
  // The run goes to the layout of its last word. Where its words read alike in another layout,
  // that one takes the word when the run with it gains more there: "все" corrected to Ukrainian
  // after "приложения поддерживают" leaves the run in Russian too, and "c[tvs" is "схемы".
  // A word too short to be judged alone reads alike in Ukrainian and Russian far more often than
  // the models read it alike ("b" is "и" in both, a word in Russian only): it goes to the run's
  // other layout where the last word's gives none.
  const bool tooShortAlone = static_cast<std::int64_t>(unicode::graphemeCount(evidence.observed)) <
                             detector_.guards.minimumLength;
  std::optional<Chosen> kept;
  for (const LayoutGain& target : run.targets) {
    const auto rendered = evidence.renderings.find(target.id);
    const auto reading = std::find_if(evidence.distinct.begin(), evidence.distinct.end(),
                                      [&](const Reading& r) { return variantIn(r, target.id) != nullptr; });
    const double gain = rendered != evidence.renderings.end() ? rendered->second.score - evidence.observedValue : 0;
    const double pooled = run.pooledWith(target, gain, static_cast<double>(characters));
    if (rendered == evidence.renderings.end() || reading == evidence.distinct.end() ||
        !acceptableWithOthers(*reading, evidence) || gain <= 0 || !(detector_.margin <= pooled - penalty)) {
      if (!kept && !tooShortAlone) return std::nullopt;  // no correction where the last word's layout gives none
      continue;
    }
    if (kept && pooled <= *kept->runMargin) continue;
    const Reading::Variant& v = *variantIn(*reading, target.id);
    if (newSentence && !languageFree(v)) {
      if (!kept) return std::nullopt;
      continue;
    }
    kept = Chosen{v.text, v.target, evidence.delta(*reading), InputSourceID::language(reading->target.sourceID()),
                  pooled};
    if (!normalisedEqual(best->text, v.text)) kept->best = Reading::Variant{best->target, best->text};
    kept->alike = alikeGains(evidence, *reading);
  }
  return kept;
}

std::vector<StreamCorrector::LayoutGain> StreamCorrector::alikeGains(const Evidence& evidence, const Reading& reading) {
  std::vector<LayoutGain> gains;
  for (const Reading::Variant& v : reading.group) {
    const auto rendered = evidence.renderings.find(v.target.sourceID());
    if (rendered != evidence.renderings.end()) {
      gains.push_back(LayoutGain{rendered->first, rendered->second.score - evidence.observedValue});
    }
  }
  return gains;
}

std::optional<StreamCorrector::Chosen> StreamCorrector::choose(const Evidence& evidence, double penalty,
                                                               const Memory& memory) const {
  auto accepted = [&](const Reading& r) { return detector_.acceptable(r, evidence, penalty); };
  const auto chosen = [&](const Reading& r, const std::string& text, const LayoutTable& target) {
    Chosen c{text, target, evidence.delta(r), InputSourceID::language(r.target.sourceID())};
    c.alike = alikeGains(evidence, r);
    return c;
  };
  const Reading* best = evidence.best();
  if (best == nullptr || !accepted(*best)) return std::nullopt;
  const auto bestLanguage = InputSourceID::language(best->target.sourceID());
  const std::optional<LanguageTag>& recent = memory.language;
  if (!recent || !bestLanguage || *bestLanguage == LanguageTag::en || *bestLanguage == *recent) {
    return chosen(*best, best->text, best->target);
  }
  if (const Reading::Variant* v = best->variant(*recent)) return chosen(*best, v->text, v->target);
  // The language of the words before decides only between readings that come close: a word
  // whose own reading is ahead by the margin of every reading in that language is corrected to it,
  // or one Russian sentence would turn the Ukrainian words after it into Russian non-words (each
  // voting for Russian again), and a memory that words reading alike in both languages led astray
  // would leave a Russian sentence's Russian-only words as typed ("Для того, xnj,s"). A language
  // borrowed from the sentences before a new one reaches less far: the new sentence may well be in
  // the other language.
  const double reach = detector_.margin * (memory.borrowed ? borrowedLanguageShare : 1.0);
  bool closeRival = false;
  for (const Reading& r : evidence.distinct) {
    if (best->value - r.value >= reach) break;
    const Reading::Variant* inRecent = r.variant(*recent);
    if (inRecent == nullptr) continue;
    closeRival = true;
    if (!accepted(r)) continue;
    Chosen rival = chosen(r, inRecent->text, inRecent->target);
    rival.best = Reading::Variant{best->target, best->text};
    return rival;
  }
  if (!closeRival) return chosen(*best, best->text, best->target);
  return std::nullopt;
}

bool StreamCorrector::isEdgeKey(KeyStroke key, const LayoutTable& active) const {
  const auto typed = active.character(key);
  if (typed && isDigit(*typed)) return false;  // a number's digits are no edge
  const auto typesLetter = [&](const LayoutTable& layout) {
    const auto text = layout.character(key);
    return text && !text->empty() && unicode::isLetter(*text);
  };
  if (!typesLetter(active)) return true;
  return !std::all_of(layouts_.begin(), layouts_.end(), typesLetter);
}

void StreamCorrector::voteLeft(const Evidence& evidence) noexcept {
  const Reading* best = evidence.best();
  const Reading* observedReading = evidence.observedReading();
  const auto observedLanguage = observedReading != nullptr ? InputSourceID::language(observedReading->target.sourceID())
                                                           : std::nullopt;
  if (observedLanguage == LanguageTag::uk || observedLanguage == LanguageTag::ru) {
    // A Cyrillic word left alone counts only when what was typed read best.
    if (best != nullptr && observedReading->text == best->text) voteNotCorrected(*observedReading);
  } else if (best != nullptr) {
    voteNotCorrected(*best);
  }
}

bool StreamCorrector::endsWhereCorrectionsGo(std::span<const KeyStroke> keys, const LayoutTable& active,
                                             std::string_view targetID, std::string_view trailing) const {
  const auto target = std::find_if(layouts_.begin(), layouts_.end(),
                                   [&](const LayoutTable& l) { return l.sourceID() == targetID; });
  if (target == layouts_.end()) return false;
  // Punctuation retyped on the same keys there, as the edges of a corrected word are; a key that
  // types a letter there stays as typed.
  std::string read;
  for (const KeyStroke key : keys) {
    const auto there = target->character(key);
    if (there && !there->empty() && !unicode::isLetter(*there)) {
      read += *there;
    } else {
      read += active.character(key).value_or("");
    }
  }
  return Sentences::ends(read + std::string(trailing));
}

bool StreamCorrector::beginsWithCapital(std::span<const KeyStroke> keys, const LayoutTable& active) const {
  const auto letter = [](const LayoutTable& layout, KeyStroke key) -> std::optional<char32_t> {
    const auto text = layout.character(key);
    if (!text || text->empty() || !unicode::isLetter(*text)) return std::nullopt;
    return unicode::firstScalar(*text);
  };
  for (const KeyStroke key : keys) {
    if (const auto typed = letter(active, key)) return unicode::isUppercase(*typed);
    bool found = false;
    for (const LayoutTable& layout : layouts_) {
      const auto there = letter(layout, key);
      if (!there) continue;
      if (unicode::isUppercase(*there)) return true;
      found = true;
    }
    if (found) return false;
  }
  return false;
}

std::optional<StreamCorrector::Joined> StreamCorrector::joinedWords(std::span<const KeyStroke> all,
                                                                    const LayoutTable& active, double penalty,
                                                                    const std::optional<Run>& previous) const {
  const auto activeLanguage = InputSourceID::language(active.sourceID());
  const bool typedCyrillic = activeLanguage == LanguageTag::uk || activeLanguage == LanguageTag::ru;
  const LayoutTable* kept = nullptr;
  double keptGain = 0;
  double keptPooled = 0;
  for (const LayoutTable& layout : layouts_) {
    if (layout.sourceID() == active.sourceID()) continue;
    // A key that types a slash in this layout and punctuation as typed joins words ("и/или");
    // the dots, underscores and arrows of code ("skb->len", "sk_refcnt") join none.
    const auto joins = [&](KeyStroke key) {
      const auto there = layout.character(key);
      const auto typed = active.character(key);
      if (!there || *there != "/" || !typed || typed->empty() || unicode::isLetter(*typed)) return false;
      const auto first = unicode::firstScalar(*typed);
      return first && !unicode::isNumeric(*first) && !unicode::isWhitespace(*first);
    };
    // Punctuation typed as punctuation is the same in a path either way ("-", "_"): a key that
    // types other punctuation there is prose or a date ("гггг/мм/дд." would read "uuuu|vv|ll/").
    const auto foreign = [&](KeyStroke key) {
      if (joins(key)) return false;
      const auto typed = active.character(key);
      const auto there = layout.character(key);
      return typed && !typed->empty() && !unicode::isLetter(*typed) && there != typed;
    };
    // A path or dotted name typed on a Cyrillic layout ("Біні.цфшеюрЮ" for "<sys/wait.h>"): its
    // names are the runs of keys that type letters in English, whatever the keys between them
    // type there (dots, brackets, digits). Only Cyrillic letters are read so: a path typed right
    // on the US layout holds Latin letters that no Cyrillic layout reads as a path.
    const bool path = typedCyrillic && InputSourceID::language(layout.sourceID()) == LanguageTag::en &&
                      std::none_of(all.begin(), all.end(), foreign);
    const auto separates = [&](KeyStroke key) {
      if (joins(key)) return true;
      if (!path) return false;
      const auto there = layout.character(key);
      return !there || there->empty() || !unicode::isLetter(*there);
    };
    std::array<std::span<const KeyStroke>, maximumWordKeys> words{};
    std::size_t count = 0;
    bool joined = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
      if (i < all.size() && !separates(all[i])) continue;
      if (i < all.size() && joins(all[i])) joined = true;
      if (i > start && count < words.size()) words[count++] = all.subspan(start, i - start);
      start = i + 1;
    }
    // Words joined by a slash; a path may be one name after its leading slash ("/etc").
    if (!joined || count < (path ? 1 : 2)) continue;
    double gain = 0;
    std::int64_t characters = 0;
    std::int64_t unscored = 0;  // the letters of a path's names that give no evidence (capitals: "ROM")
    std::int64_t longest = 0;
    bool fits = true;
    for (const auto word : std::span(words).first(count)) {
      const auto e = detector_.evidence(word, active, layouts_, &wordCharacters_, true);
      const auto rendered = e ? e->renderings.find(layout.sourceID()) : decltype(e->renderings.end()){};
      if (!e || rendered == e->renderings.end()) {
        if (!path) {
          fits = false;
          break;
        }
        // A name that says nothing goes with the names around it.
        unscored += static_cast<std::int64_t>(word.size());
        continue;
      }
      // Each word long enough to stand alone must be one the guards let through there; a name
      // of a path that reads right as typed keeps the path as typed.
      const auto length = static_cast<std::int64_t>(unicode::graphemeCount(e->observed));
      if (length >= detector_.guards.minimumLength) {
        const auto reading = std::find_if(e->distinct.begin(), e->distinct.end(), [&](const Reading& r) {
          return std::any_of(r.group.begin(), r.group.end(),
                             [&](const Reading::Variant& v) { return v.target.sourceID() == layout.sourceID(); });
        });
        if (reading == e->distinct.end() || !detector_.acceptableIgnoringMargin(*reading, *e)) {
          fits = false;
          break;
        }
      }
      gain += (rendered->second.score - e->observedValue) * static_cast<double>(length);
      characters += length;
      longest = std::max(longest, length);
    }
    // The names that speak must outweigh those that do not.
    // A path needs a name longer than the shortest word: "Кы" of "КыБ." is no "Rs</".
    const std::int64_t shortest = detector_.guards.minimumLength + (path ? 1 : 0);
    if (!fits || characters == 0 || characters < unscored || longest < shortest) continue;
    gain /= static_cast<double>(characters);
    // A path typed among words corrected to the same layout goes with them, as a word does.
    double pooled = gain;
    if (path && gain > 0 && previous && previous->typedID == active.sourceID() &&
        previous->targetID() == layout.sourceID()) {
      pooled = previous->pooledWith(previous->targets.front(), gain, static_cast<double>(characters));
    }
    if (kept == nullptr || pooled > keptPooled) {
      kept = &layout;
      keptGain = gain;
      keptPooled = pooled;
    }
  }
  if (kept == nullptr || !(detector_.margin <= keptPooled - penalty)) return std::nullopt;
  auto text = Transposer::render(all, *kept);
  if (!text) return std::nullopt;
  return Joined{Reading{std::move(*text), keptGain, *kept, {}}, keptPooled};
}

std::string_view Correction::correctedWord() const {
  const std::size_t characters = unicode::graphemeCount(replacement);
  return std::string_view(replacement)
      .substr(0, unicode::graphemePrefixBytes(replacement, characters > 0 ? characters - 1 : 0));
}

Correction Correction::withoutLead() const {
  if (!lead) return *this;
  Correction word = *this;
  word.original = original.substr(std::min(lead->original.size(), original.size()));
  word.replacement = replacement.substr(std::min(lead->replacement.size(), replacement.size()));
  word.selectLength -= static_cast<std::int64_t>(unicode::graphemeCount(lead->original));
  word.margin = lead->wordMargin;
  word.lead.reset();
  return word;
}

std::optional<Correction> Correction::lastWord() const {
  if (lead && !lead->wordAlone) return std::nullopt;
  return withoutLead();
}

std::optional<Correction> Correction::inAlternative() const {
  if (!alternative) return std::nullopt;
  Correction word = withoutLead();
  word.replacement = alternative->replacement;
  word.targetSourceID = alternative->targetSourceID;
  word.alternative.reset();
  return word;
}

std::optional<Correction> Correction::inOtherLanguage() const {
  if (!otherLanguage) return std::nullopt;
  Correction word = withoutLead();
  word.replacement = otherLanguage->replacement;
  word.targetSourceID = otherLanguage->targetSourceID;
  word.alternative.reset();
  word.otherLanguage.reset();
  return word;
}

std::optional<Correction> StreamCorrector::commit(std::string_view trailing, const LayoutTable& active,
                                                  std::string_view scope) {
  // The words left right before this one wait only for a word one blank after them.
  std::vector<Waiting> waiting = std::exchange(waiting_, {});
  if (keyCount_ == 0 && !poisoned_) {  // no word: the run goes on
    reset();
    return std::nullopt;
  }
  // The run of words corrected before this one; it goes on only through a corrected word.
  const std::optional<Run> previous = std::exchange(run_, std::nullopt);
  // A word with a capital after a sentence's end begins a new sentence, which chooses its language
  // afresh: the words before it do not speak for its language, and those left as typed there do
  // not go with it.
  const bool newSentence = sentenceEnded_ && beginsWithCapital(keys(), active);
  if (newSentence) {
    sentenceVotes_ = 0;
    sentenceHeard_ = {};
    waiting.clear();
  }
  const std::string typedText(observed());
  // As it stands in the text when it is left as typed, or read where the words corrected before it
  // went ("0/9/5/" after Ukrainian words ends with a stop); a correction says how it stands then.
  sentenceEnded_ = Sentences::ends(typedText + std::string(trailing)) ||
                   (lastCorrected_ && lastCorrected_->typedID == active.sourceID() &&
                    endsWhereCorrectionsGo(keys(), active, lastCorrected_->targetID, trailing));
  if (poisoned_) {
    reset();
    return std::nullopt;
  }
  const auto penalty = penaltyFor(typedText, active, scope);
  if (!penalty) {
    reset();
    return std::nullopt;
  }
  const Word word{keys(), typedText, active, *penalty, memory(), previous, newSentence};
  Step step = decide(word, waiting);
  std::optional<Correction> made;
  if (Fix* fix = std::get_if<Fix>(&step)) {
    if (!fix->lead && !waiting.empty()) {
      fix->lead = along(waiting, active, fix->chosen.target, fix->chosen.runMargin.value_or(fix->chosen.gain),
                        static_cast<std::int64_t>(unicode::graphemeCount(typedText)));
    }
    made = correction(word, *fix, trailing);
    sentenceEnded_ = Sentences::ends(made->replacement);
    lastCorrected_ = Corrected{std::string(active.sourceID()), made->targetSourceID};
  } else if (const Left* left = std::get_if<Left>(&step); left != nullptr && left->waitsFrom && trailing == " ") {
    if (waiting.size() == maximumWaitingWords) waiting.erase(waiting.begin());
    const std::span<const KeyStroke> judged = word.keys.subspan(*left->waitsFrom);
    std::string kept;
    for (const KeyStroke key : word.keys.first(*left->waitsFrom)) kept += active.character(key).value_or("");
    waiting.push_back(
        Waiting{{judged.begin(), judged.end()}, std::move(kept), typedText, std::string(active.sourceID()), *penalty});
    waiting_ = std::move(waiting);
  }
  reset();
  return made;
}

std::optional<double> StreamCorrector::penaltyFor(std::string_view typed, const LayoutTable& active,
                                                  std::string_view scope) const {
  if (!exceptions_) return 0.0;
  const auto key = ExceptionKey::fromText(typed, active);
  if (!key) return 0.0;
  if (exceptions_->isHardSkipped(*key, scope)) return std::nullopt;
  return exceptions_->bias(*key, scope);
}

StreamCorrector::Step StreamCorrector::decide(const Word& word, std::span<const Waiting> waiting) {
  if (const Step step = quotedWordReadsRight(word); !std::holds_alternative<GoOn>(step)) return step;
  const auto whole = detector_.evidence(word.keys, word.active, layouts_, &wordCharacters_, true);
  if (whole) {
    if (Step step = asAWhole(*whole, word); !std::holds_alternative<GoOn>(step)) return step;
  }
  if (const auto reason = GuardList::checkSpan(word.typed, wordCharacters_);
      reason && *reason != GuardReason::emailOrMention && *reason != GuardReason::identifier) {
    return numberEnding(word, whole, *reason);
  }
  const Edges edges = edgesOf(word);
  std::optional<Evidence> core;
  if (auto fix = withoutEdges(word, edges, core)) return std::move(*fix);
  // A word typed on punctuation keys alone may be one letter and a comma or stop after it ("'?" is
  // "є,"): its keys are peeled from its end too.
  const Edges fromTheEnd = edgesOf(word, true);
  const bool otherEdges = fromTheEnd.lead != edges.lead || fromTheEnd.trail != edges.trail;
  std::optional<Evidence> coreFromTheEnd;
  if (otherEdges) {
    if (auto fix = withoutEdges(word, fromTheEnd, coreFromTheEnd)) return std::move(*fix);
  }
  // Words joined by a key that types a slash in another layout ("b|bkb" is "и/или" on the Russian
  // layout) are decided together, as the selection corrector decides a run of words.
  if (auto joined = joinedWords(word.keys, word.active, word.penalty, word.previous)) {
    const Reading& r = joined->reading;
    return Fix{Chosen{r.text, r.target, r.value, InputSourceID::language(r.target.sourceID()), joined->pooled}, {}, {}};
  }
  if (auto fix = withTheRun(word, whole, core, edges)) return std::move(*fix);
  if (otherEdges) {
    if (auto fix = withTheRun(word, whole, coreFromTheEnd, fromTheEnd)) return std::move(*fix);
  }
  if (auto fix = withTheWordsBefore(word, whole, waiting)) return std::move(*fix);
  if (whole) {
    // Its keys read better in another layout than as typed (it would have been left above
    // otherwise): the word after it may still take it along.
    voteLeft(*whole);
    return Left{0};
  }
  if (core) voteLeft(*core);
  return Left{};
}

StreamCorrector::Step StreamCorrector::quotedWordReadsRight(const Word& word) {
  // Quotes typed around a word are no part of it: a word that reads right without them, by the
  // margin a correction needs, is left as typed ("'hello'" is no "єруддщє"; "'ne" may well be
  // "эту").
  const auto all = word.keys;
  const auto quoteKey = [&](KeyStroke key) {
    const auto text = word.active.character(key);
    return text && isQuotation(*text);
  };
  std::size_t quotesBefore = 0;
  while (quotesBefore + 1 < all.size() && quoteKey(all[quotesBefore])) ++quotesBefore;
  std::size_t quotesAfter = 0;
  while (quotesBefore + quotesAfter + 1 < all.size() && quoteKey(all[all.size() - 1 - quotesAfter])) ++quotesAfter;
  if (quotesBefore + quotesAfter == 0) return GoOn{};
  const auto unquoted = detector_.evidence(all.subspan(quotesBefore, all.size() - quotesBefore - quotesAfter),
                                           word.active, layouts_, &wordCharacters_, true);
  const Reading* best = unquoted ? unquoted->best() : nullptr;
  if (best == nullptr || !normalisedEqual(best->text, unquoted->observed) ||
      (unquoted->distinct.size() >= 2 && !(detector_.margin <= best->value - unquoted->distinct[1].value))) {
    return GoOn{};
  }
  voteLeft(*unquoted);
  return Left{};
}

StreamCorrector::Step StreamCorrector::asAWhole(const Evidence& whole, const Word& word) {
  const Reading* best = whole.best();
  if (best != nullptr && detector_.acceptable(*best, whole, word.penalty)) {
    if (auto chosen = choose(whole, word.penalty, word.recent)) return Fix{std::move(*chosen), {}, {}};
    voteNotCorrected(*best);
    return Left{};
  }
  // What was typed reads best as it stands: the word is left, whatever its edges hold.
  if (best == nullptr || normalisedEqual(best->text, whole.observed)) {
    voteLeft(whole);
    return Left{};
  }
  return GoOn{};
}

StreamCorrector::Step StreamCorrector::numberEnding(const Word& word, const std::optional<Evidence>& whole,
                                                    GuardReason reason) {
  // The ending of a number written with a hyphen is a word of its own ("2019-ve" is "2019-му",
  // "64-ише" "64-bit"), decided alone or with the words corrected before it; the number stays.
  const auto start = reason == GuardReason::digits ? numberEndingStart(word.keys, word.active) : std::nullopt;
  if (const auto ending = start ? detector_.evidence(word.keys.subspan(*start), word.active, layouts_, &wordCharacters_,
                                                     true)
                                : std::nullopt) {
    auto chosen = choose(*ending, word.penalty, word.recent);
    if (!chosen && word.previous && word.previous->typedID == word.active.sourceID()) {
      chosen = inRun(*ending, *word.previous, word.penalty, unicode::graphemeCount(ending->observed), word.newSentence);
    }
    if (chosen) {
      const std::string_view number = word.typed.substr(0, word.typed.size() - ending->observed.size());
      return Fix{std::move(*chosen), std::string(number), {}};
    }
    if (whole) voteLeft(*whole);
    const Reading* best = ending->best();
    if (best != nullptr && !normalisedEqual(best->text, ending->observed)) return Left{*start};
    return Left{};
  }
  if (whole) voteLeft(*whole);
  return Left{};
}

StreamCorrector::Edges StreamCorrector::edgesOf(const Word& word, bool fromTheEnd) const {
  const auto all = word.keys;
  Edges edges;
  const auto countLead = [&] {
    while (edges.lead + edges.trail + 1 < all.size() && edges.lead < maximumPeeledKeys &&
           isEdgeKey(all[edges.lead], word.active)) {
      ++edges.lead;
    }
  };
  const auto countTrail = [&] {
    while (edges.lead + edges.trail + 1 < all.size() && edges.trail < maximumPeeledKeys &&
           isEdgeKey(all[all.size() - 1 - edges.trail], word.active)) {
      ++edges.trail;
    }
  };
  if (fromTheEnd) {
    countTrail();
    countLead();
  } else {
    countLead();
    countTrail();
  }
  return edges;
}

std::optional<std::string> StreamCorrector::retyped(std::span<const KeyStroke> peeled, const LayoutTable& target) {
  std::string out;
  for (const KeyStroke key : peeled) {
    const auto text = target.character(key);
    if (!text || text->empty() || unicode::isLetter(*text)) return std::nullopt;
    out += *text;
  }
  return out;
}

bool StreamCorrector::pairsKept(const Word& word, Edges peelable, std::size_t lead, std::size_t trail) {
  const auto all = word.keys;
  const auto leadingKeys = all.first(peelable.lead);
  const auto trailingKeys = all.last(peelable.trail);
  const auto peeledAt = [](std::span<const KeyStroke> keys, KeyStroke key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  for (const KeyStroke key : leadingKeys) {
    if (peeledAt(trailingKeys, key) && peeledAt(all.first(lead), key) != peeledAt(all.last(trail), key)) return false;
  }
  return true;
}

// Whether what is peeled fits where it stands once retyped in the layout the word goes to:
// - a letter typed before the word is taken for a quote only ("Єруддщ" is a quoted word,
//   "хеші" no "[" before "tis") or for an opening bracket closed after the word, and one typed
//   after it for no opening bracket ("ггхх");
// - Ukrainian and Russian text is prose, not code: a word corrected to their layouts has only
//   prose punctuation at its edges ("#ifdef" would read "№шавуа", "fputc()" "азгес()");
// - keys that type the same in both layouts (brackets, "*", "!") say nothing of the layout the
//   word was meant in: a word peeled of only such keys is turned Cyrillic only when it is long
//   enough to speak for itself ("*ctx," and "fd)" are code, not words typed in the wrong
//   layout); Cyrillic letters that read as English are rarely anything else ("(фтв" is "(and").
bool StreamCorrector::edgesFit(const Word& word, std::size_t lead, std::size_t trail, const LayoutTable& target,
                               bool withRun) const {
  const auto all = word.keys;
  const LayoutTable& active = word.active;
  const auto piece = all.subspan(lead, all.size() - lead - trail);
  const auto peeledFirst = all.first(lead);
  const auto peeledLast = all.last(trail);
  const auto retypedAs = [&](bool (*fits)(std::string_view)) {
    return [&target, fits](KeyStroke key) {
      const auto text = target.character(key);
      return text && fits(*text);
    };
  };
  const auto typesLetter = [&](KeyStroke key) {
    const auto text = active.character(key);
    return text && unicode::isLetter(*text);
  };
  const auto quote = retypedAs(isQuotation);
  const auto closes = retypedAs(mayClose);
  // An opening bracket whose closing one is peeled after the word ("хщзешщтї" is "[option]").
  const auto pairedBracket = [&](KeyStroke key) {
    const auto open = target.character(key);
    const std::string_view close = !open ? "" : *open == "[" ? "]" : *open == "{" ? "}" : *open == "<" ? ">" : "";
    return !close.empty() &&
           std::any_of(peeledLast.begin(), peeledLast.end(), [&](KeyStroke k) { return target.character(k) == close; });
  };
  if (!std::all_of(peeledFirst.begin(), peeledFirst.end(),
                   [&](KeyStroke key) { return !typesLetter(key) || quote(key) || pairedBracket(key); }) ||
      !std::all_of(peeledLast.begin(), peeledLast.end(),
                   [&](KeyStroke key) { return !typesLetter(key) || closes(key); })) {
    return false;
  }
  const auto language = InputSourceID::language(target.sourceID());
  if ((language == LanguageTag::uk || language == LanguageTag::ru) &&
      (!std::all_of(peeledFirst.begin(), peeledFirst.end(), retypedAs(mayOpen)) ||
       !std::all_of(peeledLast.begin(), peeledLast.end(), retypedAs(mayClose)))) {
    return false;
  }
  const auto same = [&](KeyStroke key) { return active.character(key) == target.character(key); };
  if (!std::all_of(peeledFirst.begin(), peeledFirst.end(), same) ||
      !std::all_of(peeledLast.begin(), peeledLast.end(), same)) {
    return true;
  }
  if (language == LanguageTag::en) return true;
  // Words corrected right before it speak for it when they are that long themselves: "(bkb" after
  // "lbcrt" corrected to Russian is "(или", though "fd)" alone is code.
  const std::size_t needed = withRun
                                 ? static_cast<std::size_t>(std::max<std::int64_t>(detector_.guards.minimumLength, 1))
                                 : minimumLettersPeeledOfNeutralKeys;
  return static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), typesLetter)) >= needed;
}

std::optional<StreamCorrector::Fix> StreamCorrector::withoutEdges(const Word& word, Edges edges,
                                                                  std::optional<Evidence>& core) const {
  // The word without the punctuation keys at its edges: quotes, brackets and stops typed in
  // the layout of the text around them ("ghbdsn?" for a word and its comma, "@ghbdsn@" for a
  // quoted word). Such a key is peeled only when it types no letter in the layout the word is
  // corrected to, where it is then retyped, so that no letter of the word is lost; of every way
  // to peel them the one whose reading gains most is taken.
  const auto all = word.keys;
  std::optional<Fix> found;
  for (std::size_t l = 0; l <= edges.lead; ++l) {
    for (std::size_t t = l == 0 ? 1 : 0; t <= edges.trail; ++t) {
      const auto piece = all.subspan(l, all.size() - l - t);
      auto evidence = detector_.evidence(piece, word.active, layouts_, &wordCharacters_, true);
      if (!evidence) continue;
      if (auto chosen = choose(*evidence, word.penalty, word.recent);
          chosen && pairsKept(word, edges, l, t) && edgesFit(word, l, t, chosen->target)) {
        auto before = retyped(all.first(l), chosen->target);
        auto after = retyped(all.last(t), chosen->target);
        if (before && after && (!found || found->chosen.gain < chosen->gain)) {
          found = Fix{std::move(*chosen), std::move(*before), std::move(*after)};
          continue;
        }
      }
      if (l == edges.lead && t == edges.trail) core = std::move(evidence);
    }
  }
  return found;
}

std::optional<StreamCorrector::Fix> StreamCorrector::withTheRun(const Word& word, const std::optional<Evidence>& whole,
                                                                const std::optional<Evidence>& core,
                                                                Edges edges) const {
  // A word that is no correction alone goes with the words corrected right before it, typed in
  // the same layout, as the selection corrector decides a run of words together: corrected to
  // their layout when the run's gain there, weighed by characters, still beats the margin
  // ("ot" after words corrected to Ukrainian is "ще", though alone it might be English). The
  // same for the word without the punctuation keys at its edges ("le;rb?" after such words is
  // "дужки,"), which are retyped there as above.
  if (!word.previous || word.previous->typedID != word.active.sourceID()) return std::nullopt;
  const auto all = word.keys;
  const auto inTheRun = [&](const Evidence& evidence, std::size_t l, std::size_t t) -> std::optional<Fix> {
    auto chained = inRun(evidence, *word.previous, word.penalty, unicode::graphemeCount(evidence.observed),
                         word.newSentence);
    if (!chained) return std::nullopt;
    if (l + t == 0) return Fix{std::move(*chained), {}, {}};
    auto before = retyped(all.first(l), chained->target);
    auto after = retyped(all.last(t), chained->target);
    const bool runSpeaks = word.previous->characters >= static_cast<std::int64_t>(minimumLettersPeeledOfNeutralKeys);
    if (!before || !after || !pairsKept(word, edges, l, t) || !edgesFit(word, l, t, chained->target, runSpeaks)) {
      return std::nullopt;
    }
    return Fix{std::move(*chained), std::move(*before), std::move(*after)};
  };
  std::optional<Fix> fix;
  if (whole) fix = inTheRun(*whole, 0, 0);
  if (!fix && core && edges.lead + edges.trail > 0) fix = inTheRun(*core, edges.lead, edges.trail);
  // Or without the keys of one edge, where those of the other are letters there: ",ed&" after "ти де"
  // is "був?", its "," the "б".
  for (const auto& [l, t] : {std::pair{std::size_t{0}, edges.trail}, std::pair{edges.lead, std::size_t{0}}}) {
    if (fix || l + t == 0 || l + t == edges.lead + edges.trail) continue;
    if (const auto part = detector_.evidence(all.subspan(l, all.size() - l - t), word.active, layouts_,
                                             &wordCharacters_, true)) {
      fix = inTheRun(*part, l, t);
    }
  }
  return fix;
}

std::optional<StreamCorrector::Along> StreamCorrector::along(std::span<const Waiting> waiting,
                                                             const LayoutTable& active, const LayoutTable& target,
                                                             double gain, std::int64_t characters) const {
  Along taken;
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    if (it->layoutID != active.sourceID()) break;
    const auto evidence = detector_.evidence(it->keys, active, layouts_, &wordCharacters_, true);
    const auto rendered = evidence ? evidence->renderings.find(target.sourceID())
                                   : decltype(evidence->renderings.end()){};
    if (!evidence || rendered == evidence->renderings.end()) break;
    // A word of its own there, however short, and one that reads better there than as typed.
    const std::string& text = rendered->second.text;
    if (!standsAsAWord(text, evidence->observed)) break;
    const double wordGain = rendered->second.score - evidence->observedValue - it->penalty;
    const auto length = static_cast<std::int64_t>(unicode::graphemeCount(evidence->observed));
    // A short word goes wherever it reads better; a longer one only where it came close alone.
    if (wordGain <= 0 || (length > static_cast<std::int64_t>(GuardList::maximumShortWordLetters) &&
                          wordGain < waitingGainShare * detector_.margin)) {
      break;
    }
    Along with;
    with.gain = taken.gain + wordGain * static_cast<double>(length);
    with.characters = taken.characters + length;
    if (!(detector_.margin <= with.pooledWith(gain, static_cast<double>(characters)))) break;
    with.original = it->typed + " " + taken.original;
    with.replacement = it->kept + text + " " + taken.replacement;
    taken = std::move(with);
  }
  if (taken.characters == 0) return std::nullopt;
  return taken;
}

std::optional<StreamCorrector::Fix> StreamCorrector::withTheWordsBefore(const Word& word,
                                                                        const std::optional<Evidence>& whole,
                                                                        std::span<const Waiting> waiting) const {
  // A word that is no correction alone goes with the words left right before it when their gain
  // together, weighed by characters, beats the margin in one layout, as the selection corrector
  // decides a run of words ("Ша ізусшашув" is "If specified").
  if (waiting.empty() || !whole) return std::nullopt;
  const auto characters = static_cast<std::int64_t>(unicode::graphemeCount(whole->observed));
  std::optional<Fix> kept;
  double keptPooled = 0;
  for (const Reading& r : whole->distinct) {
    if (!detector_.acceptableIgnoringMargin(r, *whole)) continue;
    for (const Reading::Variant& v : r.group) {
      const auto rendered = whole->renderings.find(v.target.sourceID());
      if (rendered == whole->renderings.end()) continue;
      const double gain = rendered->second.score - whole->observedValue - word.penalty;
      if (gain <= 0) continue;
      auto lead = along(waiting, word.active, v.target, gain, characters);
      if (!lead) continue;
      const double pooled = lead->pooledWith(gain, static_cast<double>(characters));
      if (kept && pooled <= keptPooled) continue;
      keptPooled = pooled;
      Chosen chosen{v.text, v.target, whole->delta(r), InputSourceID::language(r.target.sourceID())};
      chosen.alike = {LayoutGain{std::string(v.target.sourceID()), gain}};
      kept = Fix{std::move(chosen), {}, {}, std::move(lead), false};
    }
  }
  return kept;
}

bool StreamCorrector::readsAlikeToTheModels(const Chosen& chosen) {
  std::optional<double> uk;
  std::optional<double> ru;
  for (const LayoutGain& g : chosen.alike) {
    const auto language = InputSourceID::language(g.id);
    if (language == LanguageTag::uk) uk = std::max(uk.value_or(g.gain), g.gain);
    if (language == LanguageTag::ru) ru = std::max(ru.value_or(g.gain), g.gain);
  }
  return uk && ru && std::abs(*uk - *ru) < alikeVoteGap;
}

Correction StreamCorrector::correction(const Word& word, const Fix& fix, std::string_view trailing) {
  const auto sentence = sentenceLanguage();  // before the word's own vote
  if (!readsAlikeToTheModels(fix.chosen)) vote(fix.chosen.vote);
  Correction made;
  const Along* lead = fix.lead ? &*fix.lead : nullptr;
  made.selectLength = static_cast<std::int64_t>(unicode::graphemeCount(word.typed) + unicode::graphemeCount(trailing));
  made.replacement.reserve(fix.before.size() + fix.chosen.text.size() + fix.after.size() + trailing.size());
  made.replacement += fix.before;
  made.replacement += fix.chosen.text;
  made.replacement += fix.after;
  made.replacement += trailing;
  made.original = word.typed;
  made.targetSourceID = fix.chosen.target.sourceID();
  // The run gathers each word's own gain; the correction carries the margin it was decided on, which
  // is what the application weighs before applying it unasked.
  made.margin = fix.chosen.runMargin.value_or(fix.chosen.gain);
  // The word typed in another layout instead, the edges retyped there too.
  const auto typedThere = [&](const LayoutTable& there,
                              const std::string& text) -> std::optional<Correction::Alternative> {
    const auto retype = [&](std::string_view piece) -> std::optional<std::string> {
      std::string out;
      for (std::string_view c : unicode::graphemes(piece)) {
        const auto key = fix.chosen.target.stroke(c);
        const auto typed = key ? there.character(*key) : std::nullopt;
        if (!typed) return std::nullopt;
        out += *typed;
      }
      return out;
    };
    const auto before = retype(fix.before);
    const auto after = retype(fix.after);
    if (!before || !after) return std::nullopt;
    return Correction::Alternative{*before + text + *after + std::string(trailing), std::string(there.sourceID()),
                                   text};
  };
  if (fix.chosen.best) made.alternative = typedThere(fix.chosen.best->target, fix.chosen.best->text);
  // The same keys in the other of Ukrainian and Russian, and the language the sentence is in, for the
  // application's lexicon to weigh ("біли" after "Вчера" is "были").
  const auto language = InputSourceID::language(made.targetSourceID);
  if (language == LanguageTag::uk || language == LanguageTag::ru) {
    made.sentenceLanguage = sentence;
    const LanguageTag other = *language == LanguageTag::uk ? LanguageTag::ru : LanguageTag::uk;
    const auto there = std::find_if(layouts_.begin(), layouts_.end(), [&](const LayoutTable& l) {
      return InputSourceID::language(l.sourceID()) == other;
    });
    const auto text = there != layouts_.end() ? Transposer::transpose(fix.chosen.text, fix.chosen.target, *there)
                                              : std::nullopt;
    if (text && !normalisedEqual(*text, fix.chosen.text)) made.otherLanguage = typedThere(*there, *text);
  }
  const auto characters = static_cast<std::int64_t>(unicode::graphemeCount(word.typed));
  double weighed = fix.chosen.gain * static_cast<double>(characters);
  std::int64_t counted = characters;
  if (lead != nullptr) {
    // The words waiting before it go along: they come first in the text replaced.
    const double pooled = lead->pooledWith(made.margin, static_cast<double>(characters));
    made.lead = Correction::Lead{lead->original, lead->replacement, made.margin, fix.wordAlone};
    made.selectLength += static_cast<std::int64_t>(unicode::graphemeCount(lead->original));
    made.original = lead->original + made.original;
    made.replacement = lead->replacement + made.replacement;
    made.margin = fix.wordAlone ? std::min(made.margin, pooled) : pooled;
    weighed += lead->gain;
    counted += lead->characters;
  }
  run_ = runWith(word.newSentence ? std::nullopt : word.previous, word.active.sourceID(), fix.chosen,
                 made.targetSourceID, weighed, counted, characters);
  return made;
}

StreamCorrector::Run StreamCorrector::runWith(const std::optional<Run>& previous, std::string_view typedID,
                                              const Chosen& chosen, std::string_view targetID, double weighed,
                                              std::int64_t counted, std::int64_t characters) {
  // The word's gain in each layout that reads its text, weighed as in the layout it went to.
  double chosenGain = chosen.gain;
  for (const LayoutGain& a : chosen.alike) {
    if (a.id == targetID) chosenGain = a.gain;
  }
  std::vector<LayoutGain> here{LayoutGain{std::string(targetID), weighed}};
  for (const LayoutGain& a : chosen.alike) {
    if (a.id != targetID) {
      here.push_back(LayoutGain{a.id, weighed + (a.gain - chosenGain) * static_cast<double>(characters)});
    }
  }
  Run run{std::string(typedID), {}, counted};
  if (previous && previous->typedID == typedID) {
    for (const LayoutGain& t : here) {
      if (const LayoutGain* before = previous->target(t.id)) {
        run.targets.push_back(LayoutGain{t.id, before->gain + t.gain});
      }
    }
  }
  if (run.targets.empty()) {
    run.targets = std::move(here);  // in none of the run's layouts: a new run begins
  } else {
    run.characters += previous->characters;
  }
  return run;
}

}  // namespace morvelt::layout
