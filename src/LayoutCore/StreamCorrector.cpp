#include "LayoutCore/StreamCorrector.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

#include <unicode/uchar.h>

namespace morvelt::layout {
namespace {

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
  keyCount_ = 0;
  observedBytes_ = 0;
  hasLayoutID_ = false;
  poisoned_ = true;
  if (reason == Invalidation::secureInput || reason == Invalidation::focusChanged) historyCount_ = 0;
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

std::optional<LanguageTag> StreamCorrector::recentLanguage() const noexcept {
  std::size_t uk = 0;
  std::size_t ru = 0;
  for (std::size_t i = 0; i < historyCount_; ++i) {
    if (history_[i] == LanguageTag::uk) ++uk;
    if (history_[i] == LanguageTag::ru) ++ru;
  }
  const std::size_t lead = std::max(uk, ru);
  if (lead < 2 || 2 * lead <= historyCount_) return std::nullopt;
  return uk > ru ? LanguageTag::uk : LanguageTag::ru;
}

void StreamCorrector::vote(std::optional<LanguageTag> language) noexcept {
  if (!language || *language == LanguageTag::en) return;
  if (historyCount_ == historyLength) {
    std::move(history_.begin() + 1, history_.end(), history_.begin());
    --historyCount_;
  }
  history_[historyCount_++] = *language;
}

void StreamCorrector::voteCorrected(const Reading& reading) noexcept {
  vote(InputSourceID::language(reading.target.sourceID()));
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

std::optional<StreamCorrector::Chosen> StreamCorrector::inRun(const Evidence& evidence, const Run& run, double penalty,
                                                              std::size_t characters) const {
  const Reading* best = evidence.best();
  // A word that reads right as typed ends the run.
  if (best == nullptr || normalisedEqual(best->text, evidence.observed)) return std::nullopt;
  const auto rendered = evidence.renderings.find(run.targetID);
  if (rendered == evidence.renderings.end()) return std::nullopt;
  for (const Reading& r : evidence.distinct) {
    for (const Reading::Variant& v : r.group) {
      if (v.target.sourceID() != run.targetID) continue;
      if (!detector_.acceptableIgnoringMargin(r, evidence)) return std::nullopt;
      const double gain = rendered->second.score - evidence.observedValue;
      const double pooled = run.pooledWith(gain, static_cast<double>(characters));
      if (gain <= 0 || !(detector_.margin <= pooled - penalty)) return std::nullopt;
      return Chosen{&r, v.text, v.target, pooled};
    }
  }
  return std::nullopt;
}

std::optional<StreamCorrector::Chosen> StreamCorrector::choose(const Evidence& evidence, double penalty,
                                                               std::optional<LanguageTag> recent) const {
  auto accepted = [&](const Reading& r) { return detector_.acceptable(r, evidence, penalty); };
  const Reading* best = evidence.best();
  if (best == nullptr || !accepted(*best)) return std::nullopt;
  const auto bestLanguage = InputSourceID::language(best->target.sourceID());
  if (!recent || !bestLanguage || *bestLanguage == LanguageTag::en || *bestLanguage == *recent) {
    return Chosen{best, best->text, best->target};
  }
  if (const Reading::Variant* v = best->variant(*recent)) return Chosen{best, v->text, v->target};
  // The language of the words before decides only between readings that come close: a word
  // whose own reading is ahead by the margin of every reading in that language keeps it, or one
  // Russian sentence would turn the Ukrainian words after it into Russian non-words (each voting
  // for Russian again).
  bool closeRival = false;
  for (const Reading& r : evidence.distinct) {
    if (best->value - r.value >= detector_.margin) break;
    const Reading::Variant* inRecent = r.variant(*recent);
    if (inRecent == nullptr) continue;
    closeRival = true;
    if (accepted(r)) return Chosen{&r, inRecent->text, inRecent->target};
  }
  if (!closeRival) return Chosen{best, best->text, best->target};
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
        previous->targetID == layout.sourceID()) {
      pooled = previous->pooledWith(gain, static_cast<double>(characters));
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

std::optional<Correction> StreamCorrector::commit(std::string_view trailing, const LayoutTable& active,
                                                  std::string_view scope) {
  if (keyCount_ == 0 && !poisoned_) {  // no word: the run goes on
    reset();
    return std::nullopt;
  }
  // The run of words corrected before this one; it goes on only through a corrected word.
  const std::optional<Run> previous = std::exchange(run_, std::nullopt);
  if (poisoned_) {
    reset();
    return std::nullopt;
  }
  const std::string typedText(observed());

  double penalty = 0;
  if (exceptions_) {
    if (const auto key = ExceptionKey::fromText(typedText, active)) {
      if (exceptions_->isHardSkipped(*key, scope)) {
        reset();
        return std::nullopt;
      }
      penalty = exceptions_->bias(*key, scope);
    }
  }

  const std::span<const KeyStroke> all = keys();
  const std::optional<LanguageTag> recent = recentLanguage();
  const auto correction = [&](const Chosen& chosen, double observedValue, std::string_view before,
                              std::string_view after) {
    voteCorrected(*chosen.reading);
    Correction made;
    made.selectLength = static_cast<std::int64_t>(unicode::graphemeCount(typedText) + unicode::graphemeCount(trailing));
    made.replacement.reserve(before.size() + chosen.text.size() + after.size() + trailing.size());
    made.replacement += before;
    made.replacement += chosen.text;
    made.replacement += after;
    made.replacement += trailing;
    made.original = typedText;
    made.targetSourceID = chosen.target.sourceID();
    // The run gathers each word's own gain; the correction carries the margin it was decided on, which
    // is what the application weighs before applying it unasked.
    const double gain = chosen.reading->value - observedValue;
    made.margin = chosen.runMargin.value_or(gain);
    const auto characters = static_cast<std::int64_t>(unicode::graphemeCount(typedText));
    if (previous && previous->typedID == active.sourceID() && previous->targetID == made.targetSourceID) {
      run_ = Run{previous->typedID, previous->targetID, previous->gain + gain * static_cast<double>(characters),
                 previous->characters + characters};
    } else {
      run_ = Run{std::string(active.sourceID()), made.targetSourceID, gain * static_cast<double>(characters),
                 characters};
    }
    return made;
  };

  // Quotes typed around a word are no part of it: a word that reads right without them, by the
  // margin a correction needs, is left as typed ("'hello'" is no "єруддщє"; "'ne" may well be
  // "эту").
  const auto quoteKey = [&](KeyStroke key) {
    const auto text = active.character(key);
    return text && isQuotation(*text);
  };
  std::size_t quotesBefore = 0;
  while (quotesBefore + 1 < all.size() && quoteKey(all[quotesBefore])) ++quotesBefore;
  std::size_t quotesAfter = 0;
  while (quotesBefore + quotesAfter + 1 < all.size() && quoteKey(all[all.size() - 1 - quotesAfter])) ++quotesAfter;
  if (quotesBefore + quotesAfter > 0) {
    const auto unquoted = detector_.evidence(all.subspan(quotesBefore, all.size() - quotesBefore - quotesAfter), active,
                                             layouts_, &wordCharacters_, true);
    const Reading* best = unquoted ? unquoted->best() : nullptr;
    if (best != nullptr && normalisedEqual(best->text, unquoted->observed) &&
        (unquoted->distinct.size() < 2 || detector_.margin <= best->value - unquoted->distinct[1].value)) {
      voteLeft(*unquoted);
      reset();
      return std::nullopt;
    }
  }

  const auto whole = detector_.evidence(all, active, layouts_, &wordCharacters_, true);
  if (whole) {
    const Reading* best = whole->best();
    if (best != nullptr && detector_.acceptable(*best, *whole, penalty)) {
      auto chosen = choose(*whole, penalty, recent);
      if (!chosen) {
        voteNotCorrected(*best);
        reset();
        return std::nullopt;
      }
      auto made = correction(*chosen, whole->observedValue, {}, {});
      reset();
      return made;
    }
    // What was typed reads best as it stands: the word is left, whatever its edges hold.
    if (best == nullptr || normalisedEqual(best->text, whole->observed)) {
      voteLeft(*whole);
      reset();
      return std::nullopt;
    }
  }

  // An address, a path, a number or a control character stays as typed, whatever its edges;
  // but the ending of a number written with a hyphen is a word of its own ("2019-ve" is
  // "2019-му", "64-ише" "64-bit"), decided alone or with the words corrected before it.
  if (const auto reason = GuardList::checkSpan(typedText, wordCharacters_);
      reason && *reason != GuardReason::emailOrMention && *reason != GuardReason::identifier) {
    const auto start = *reason == GuardReason::digits ? numberEndingStart(all, active) : std::nullopt;
    if (auto ending = start ? detector_.evidence(all.subspan(*start), active, layouts_, &wordCharacters_, true)
                            : std::nullopt) {
      auto chosen = choose(*ending, penalty, recent);
      if (!chosen && previous && previous->typedID == active.sourceID()) {
        chosen = inRun(*ending, *previous, penalty, unicode::graphemeCount(ending->observed));
      }
      if (chosen) {
        const std::string_view number = std::string_view(typedText).substr(0,
                                                                           typedText.size() - ending->observed.size());
        auto made = correction(*chosen, ending->observedValue, number, {});
        reset();
        return made;
      }
    }
    if (whole) voteLeft(*whole);
    reset();
    return std::nullopt;
  }

  // The word without the punctuation keys at its edges: quotes, brackets and stops typed in
  // the layout of the text around them ("ghbdsn?" for a word and its comma, "@ghbdsn@" for a
  // quoted word). Such a key is peeled only when it types no letter in the layout the word is
  // corrected to, where it is then retyped, so that no letter of the word is lost.
  std::size_t lead = 0;
  while (lead + 1 < all.size() && lead < maximumPeeledKeys && isEdgeKey(all[lead], active)) ++lead;
  std::size_t trail = 0;
  while (lead + trail + 1 < all.size() && trail < maximumPeeledKeys && isEdgeKey(all[all.size() - 1 - trail], active)) {
    ++trail;
  }
  const auto retyped = [&](std::span<const KeyStroke> peeled, const LayoutTable& target) -> std::optional<std::string> {
    std::string out;
    for (const KeyStroke key : peeled) {
      const auto text = target.character(key);
      if (!text || text->empty() || unicode::isLetter(*text)) return std::nullopt;
      out += *text;
    }
    return out;
  };
  struct Found {
    Evidence evidence;  // holds the chosen reading
    Chosen chosen;
    double margin = 0;
    std::string before;
    std::string after;
  };
  // A key at both edges is a pair of quotes: both are peeled or neither.
  const auto pairsKept = [&](std::size_t l, std::size_t t) {
    const auto leadingKeys = all.first(lead);
    const auto trailingKeys = all.last(trail);
    const auto peeledAt = [](std::span<const KeyStroke> keys, KeyStroke key) {
      return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const KeyStroke key : leadingKeys) {
      if (peeledAt(trailingKeys, key) && peeledAt(all.first(l), key) != peeledAt(all.last(t), key)) return false;
    }
    return true;
  };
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
  const auto edgesFit = [&](std::span<const KeyStroke> piece, std::size_t l, std::size_t t, const LayoutTable& target) {
    const auto peeledFirst = all.first(l);
    const auto peeledLast = all.last(t);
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
      return !close.empty() && std::any_of(peeledLast.begin(), peeledLast.end(),
                                           [&](KeyStroke k) { return target.character(k) == close; });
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
    return static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), typesLetter)) >=
           minimumLettersPeeledOfNeutralKeys;
  };
  std::optional<Found> found;
  std::optional<Evidence> core;  // the word without every peeled key, for the vote when nothing is found
  for (const std::size_t l : {std::size_t{0}, lead}) {
    for (std::size_t t = l == 0 ? 1 : 0; t <= trail; ++t) {
      const auto piece = all.subspan(l, all.size() - l - t);
      auto evidence = detector_.evidence(piece, active, layouts_, &wordCharacters_, true);
      if (!evidence) continue;
      if (const auto chosen = choose(*evidence, penalty, recent);
          chosen && pairsKept(l, t) && edgesFit(piece, l, t, chosen->target)) {
        auto before = retyped(all.first(l), chosen->target);
        auto after = retyped(all.last(t), chosen->target);
        const double margin = chosen->reading->value - evidence->observedValue;
        if (before && after && (!found || found->margin < margin)) {
          // The chosen reading lives in the evidence's readings, which moving it keeps in place.
          Chosen kept = *chosen;
          found = Found{std::move(*evidence), std::move(kept), margin, std::move(*before), std::move(*after)};
          continue;
        }
      }
      if (l == lead && t == trail) core = std::move(evidence);
    }
    if (lead == 0) break;
  }
  if (found) {
    auto made = correction(found->chosen, found->evidence.observedValue, found->before, found->after);
    reset();
    return made;
  }
  // Words joined by a key that types a slash in another layout ("b|bkb" is "и/или" on the Russian
  // layout) are decided together, as the selection corrector decides a run of words.
  if (auto joined = joinedWords(all, active, penalty, previous)) {
    const Chosen chosen{&joined->reading, joined->reading.text, joined->reading.target, joined->pooled};
    auto made = correction(chosen, 0, {}, {});
    reset();
    return made;
  }
  // A word that is no correction alone goes with the words corrected right before it, typed in
  // the same layout, as the selection corrector decides a run of words together: corrected to
  // their layout when the run's gain there, weighed by characters, still beats the margin
  // ("ot" after words corrected to Ukrainian is "ще", though alone it might be English). The
  // same for the word without the punctuation keys at its edges ("le;rb?" after such words is
  // "дужки,"), which are retyped there as above.
  if (previous && previous->typedID == active.sourceID()) {
    const auto inTheRun = [&](const Evidence& word, std::size_t characters, std::size_t l,
                              std::size_t t) -> std::optional<Correction> {
      const auto chained = inRun(word, *previous, penalty, characters);
      if (!chained) return std::nullopt;
      if (l + t == 0) return correction(*chained, word.observedValue, {}, {});
      const auto before = retyped(all.first(l), chained->target);
      const auto after = retyped(all.last(t), chained->target);
      if (!before || !after || !pairsKept(l, t) ||
          !edgesFit(all.subspan(l, all.size() - l - t), l, t, chained->target)) {
        return std::nullopt;
      }
      return correction(*chained, word.observedValue, *before, *after);
    };
    std::optional<Correction> made;
    if (whole) made = inTheRun(*whole, unicode::graphemeCount(typedText), 0, 0);
    if (!made && core && lead + trail > 0) made = inTheRun(*core, unicode::graphemeCount(core->observed), lead, trail);
    if (made) {
      reset();
      return made;
    }
  }
  if (whole) {
    voteLeft(*whole);
  } else if (core) {
    voteLeft(*core);
  }
  reset();
  return std::nullopt;
}

}  // namespace morvelt::layout
