#include "LayoutCore/StreamCorrector.h"

#include <algorithm>
#include <cstring>

#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/InputSourceID.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

constexpr std::uint32_t kBitKeyCodes = 128;
constexpr std::uint32_t kBitStates = 8;

std::optional<std::size_t> strokeBit(KeyStroke key) noexcept {
  if (key.keyCode >= kBitKeyCodes || key.modState >= kBitStates) return std::nullopt;
  return static_cast<std::size_t>(key.keyCode) * kBitStates + key.modState;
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

std::optional<Correction> StreamCorrector::commit(std::string_view trailing, const LayoutTable& active,
                                                  std::string_view scope) {
  if (poisoned_ || keyCount_ == 0) {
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

  const auto evidence = detector_.evidence(keys(), active, layouts_, &wordCharacters_, true);
  if (!evidence) {
    reset();
    return std::nullopt;
  }
  const std::optional<LanguageTag> recent = recentLanguage();
  auto accepted = [&](const Reading& r) { return detector_.acceptable(r, *evidence, penalty); };

  const Reading* best = evidence->best();
  if (best != nullptr && accepted(*best)) {
    std::optional<Chosen> chosen;
    const auto bestLanguage = InputSourceID::language(best->target.sourceID());
    if (!recent || !bestLanguage || *bestLanguage == LanguageTag::en || *bestLanguage == *recent) {
      chosen = Chosen{best, best->text, best->target.sourceID()};
    } else if (const Reading::Variant* v = best->variant(*recent)) {
      chosen = Chosen{best, v->text, v->target.sourceID()};
    } else {
      // The language of the words before decides only between readings that come close: a
      // word whose own reading is ahead by the margin of every reading in that language keeps
      // it, or one Russian sentence would turn the Ukrainian words after it into Russian
      // non-words (each voting for Russian again).
      bool closeRival = false;
      for (const Reading& r : evidence->distinct) {
        if (best->value - r.value >= detector_.margin) break;
        const Reading::Variant* inRecent = r.variant(*recent);
        if (inRecent == nullptr) continue;
        closeRival = true;
        if (accepted(r)) {
          chosen = Chosen{&r, inRecent->text, inRecent->target.sourceID()};
          break;
        }
      }
      if (!chosen && !closeRival) chosen = Chosen{best, best->text, best->target.sourceID()};
    }
    if (!chosen) {
      voteNotCorrected(*best);
      reset();
      return std::nullopt;
    }
    voteCorrected(*chosen->reading);
    Correction correction;
    correction.selectLength =
        static_cast<std::int64_t>(unicode::graphemeCount(typedText) + unicode::graphemeCount(trailing));
    correction.replacement = chosen->text;
    correction.replacement += trailing;
    correction.original = typedText;
    correction.targetSourceID = std::move(chosen->sourceID);
    correction.margin = chosen->reading->value - evidence->observedValue;
    reset();
    return correction;
  }

  const Reading* observedReading = evidence->observedReading();
  const auto observedLanguage = observedReading != nullptr ? InputSourceID::language(observedReading->target.sourceID())
                                                           : std::nullopt;
  if (observedLanguage == LanguageTag::uk || observedLanguage == LanguageTag::ru) {
    // A Cyrillic word left alone counts only when what was typed read best.
    if (best != nullptr && observedReading->text == best->text) voteNotCorrected(*observedReading);
  } else if (best != nullptr) {
    voteNotCorrected(*best);
  }
  reset();
  return std::nullopt;
}

}  // namespace morvelt::layout
