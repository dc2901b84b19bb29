/*
 * Replays words through the layout detector and counts what becomes of them. typedKeys finds the
 * keys for a word in its own layout, judge reads those keys with another layout active and sorts
 * the answer into an Outcome, and runTrial does this for the distinct words of a text and adds the
 * results to a Tally, weighted by how often each occurs. runningWords cuts such words out of plain
 * text. Nothing is kept between calls, and layouts are looked up by identifier in the caller's
 * pool.
 */
#include "ModelTraining/Evaluation.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/Transposer.h"
#include "ModelTraining/Corpus.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::modeltools {
namespace {

bool isLetterOrDigit(std::string_view character) {
  const auto scalar = unicode::firstScalar(character);
  return scalar && (unicode::isAlphabetic(*scalar) || unicode::isDigit(*scalar));
}

// The part after the last dot, or the whole identifier when it has no dot: "a.b.Name" gives
// "Name".
std::string_view shortName(std::string_view sourceID) {
  const auto dot = sourceID.rfind('.');
  return dot == std::string_view::npos ? sourceID : sourceID.substr(dot + 1);
}

}  // namespace

std::vector<std::string> runningWords(std::string_view text, layout::LanguageTag language) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // One blank-separated piece.
    std::size_t start = pos;
    while (start < text.size()) {
      std::size_t next = start;
      if (!unicode::isWhitespace(unicode::decodeNext(text, next))) break;
      start = next;
    }
    std::size_t end = start;
    while (end < text.size()) {
      std::size_t next = end;
      if (unicode::isWhitespace(unicode::decodeNext(text, next))) break;
      end = next;
    }
    pos = end;
    // Only trailing blanks were left, so `pos` is at the end of the text and the loop stops.
    if (start == end) continue;
    // Without the punctuation around it.
    const auto characters = unicode::graphemes(text.substr(start, end - start));
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && !isLetterOrDigit(characters[first])) ++first;
    while (last > first && !isLetterOrDigit(characters[last - 1])) --last;
    if (first == last) continue;
    // The graphemes are views into `text`, so the bytes from the first kept one to the last form
    // one run, inner punctuation included. belongsTo then turns down a piece such as "a.b".
    const char* begin = characters[first].data();
    const char* finish = characters[last - 1].data() + characters[last - 1].size();
    std::string word(begin, static_cast<std::size_t>(finish - begin));
    // Only the test uses the lower-cased form. The stored word keeps its capitals, so runTrial
    // counts two spellings that differ in case as two words.
    if (belongsTo(language, normalizedWord(word))) words.push_back(unicode::nfc(word));
  }
  return words;
}

// An unshifted key wins over the order of the variants; a shifted one is only remembered while a
// later variant may still do better. If the first variant is shifted and the second unshifted, the
// second is returned; if both are shifted, the first.
std::optional<layout::KeyStroke> apostropheKey(const layout::LayoutTable& table) {
  std::optional<layout::KeyStroke> shifted;
  for (std::string_view variant : layout::Apostrophe::ordered) {
    const auto stroke = table.stroke(variant);
    if (!stroke) continue;
    if (!stroke->isShifted()) return stroke;
    if (!shifted) shifted = stroke;
  }
  return shifted;
}

std::optional<std::vector<layout::KeyStroke>> typedKeys(std::string_view word, const layout::LayoutTable& table) {
  // Every apostrophe is typed as the layout's own apostrophe; the rest key by key.
  const auto apostrophe = apostropheKey(table);
  const auto typed = apostrophe ? table.character(*apostrophe) : std::nullopt;
  // Without an apostrophe key the word is looked up as it stands, and keySequence decides about an
  // apostrophe in it.
  if (!typed) return layout::Transposer::keySequence(word, table);
  std::string spelled;
  spelled.reserve(word.size());
  unicode::forEachGrapheme(word, [&](std::string_view character) {
    spelled += layout::Apostrophe::isVariant(character) ? *typed : character;
    return true;
  });
  return layout::Transposer::keySequence(spelled, table);
}

Outcome judge(const layout::LayoutDetector& detector, std::string_view word, const layout::LayoutTable& home,
              const layout::LayoutTable& active, std::span<const layout::LayoutTable> candidates,
              const layout::CharacterSet& wordCharacters) {
  Outcome outcome;
  const auto keys = typedKeys(word, home);
  if (!keys) return outcome;
  // Set as soon as there are keys, so the early returns below already carry the right kind and
  // only `kept` and `candidate` are set later.
  outcome.kind = Outcome::Kind::guarded;
  if (auto observed = layout::Transposer::render(*keys, active)) outcome.observed = std::move(*observed);
  const auto evidence = detector.evidence(*keys, active, candidates, &wordCharacters, true);
  if (!evidence || !evidence->best()) return outcome;
  const layout::Reading& best = *evidence->best();
  // Compared in normalised form, so a reading that differs from the typed text only in what
  // normalised() evens out is no correction.
  if (layout::LayoutDetector::normalised(best.text) == layout::LayoutDetector::normalised(evidence->observed)) {
    outcome.kind = Outcome::Kind::kept;
    return outcome;
  }
  // The margin is left out here and `delta` reported instead, so that runTrial can count one
  // judgement at several margins.
  if (!detector.acceptableIgnoringMargin(best, *evidence)) return outcome;
  outcome.kind = Outcome::Kind::candidate;
  outcome.text = best.text;
  outcome.delta = evidence->delta(best);
  return outcome;
}

std::string Trial::name() const { return fmt::format("{} in {}", layout::rawValue(language), shortName(active)); }

// The reference points into `pool`, so it holds only as long as the pool's tables do.
const layout::LayoutTable& tableOf(std::span<const layout::LayoutTable> pool, std::string_view id) {
  for (const auto& t : pool) {
    if (t.sourceID() == id) return t;
  }
  throw std::invalid_argument(fmt::format("{} is not among the layouts", id));
}

TrialResult runTrial(const layout::LayoutDetector& detector, const Trial& trial, const std::vector<std::string>& words,
                     std::span<const layout::LayoutTable> pool, const std::vector<double>& margins,
                     std::size_t exampleCount, double exampleMargin) {
  TrialResult result{trial, {}, {}};
  const layout::LayoutTable& home = tableOf(pool, trial.home);
  const layout::LayoutTable& active = tableOf(pool, trial.active);
  const layout::CharacterSet wordCharacters = layout::LayoutDetector::wordCharacters(pool);

  // The detector runs once for a distinct word: a word seen 40 times is judged once and adds 40 to
  // the counts.
  std::unordered_map<std::string, std::size_t> occurrences;
  for (const auto& w : words) ++occurrences[w];
  std::vector<std::pair<std::string, std::size_t>> distinct(occurrences.begin(), occurrences.end());
  // The hash map has no fixed order; sorting makes the order of judging repeatable.
  std::sort(distinct.begin(), distinct.end());

  Tally& tally = result.tally;
  // Gives each margin an entry, so one that no word reaches reads 0 and is not absent.
  for (double m : margins) {
    tally.restored[m] = 0;
    tally.miscorrected[m] = 0;
  }
  struct Failure {
    std::size_t occurrences;
    std::string word;
    std::string outcome;
  };
  std::vector<Failure> failures;
  for (const auto& [word, count] : distinct) {
    const Outcome outcome = judge(detector, word, home, active, pool, wordCharacters);
    if (outcome.kind == Outcome::Kind::untypable) continue;
    tally.words += count;
    // Asked only when the layouts differ. In a trial typed right the text always matches, and
    // skipping it would hide the wrong changes the trial looks for.
    const bool nothingToRestore = !trial.typedRight() && layout::LayoutDetector::normalised(outcome.observed) ==
                                                             layout::LayoutDetector::normalised(word);
    if (nothingToRestore) {
      tally.unchanged += count;
      continue;
    }
    const bool isWord = outcome.kind == Outcome::Kind::candidate &&
                        layout::LayoutDetector::normalised(outcome.text) == layout::LayoutDetector::normalised(word);
    const bool guarded = detector.guards.check(word).has_value();
    // This count overlaps with the ones below: a guarded word is still counted at the margins and
    // is only kept out of the examples.
    if (guarded) tally.guarded += count;
    for (double m : margins) {
      // With margins 1, 2 and 3, a delta of 2.5 counts at 1 and 2.
      if (outcome.kind != Outcome::Kind::candidate || outcome.delta < m) continue;
      if (isWord && !trial.typedRight()) {
        tally.restored[m] += count;
      } else {
        tally.miscorrected[m] += count;
      }
    }
    const bool accepted = outcome.kind == Outcome::Kind::candidate && outcome.delta >= exampleMargin;
    // Typed right, an accepted change is the failure. Typed wrong, anything but an accepted return
    // to the word is one, so guarded and kept outcomes fail too.
    const bool failed = trial.typedRight() ? accepted : !(accepted && isWord);
    if (!failed || guarded || exampleCount == 0) continue;
    std::string description;
    switch (outcome.kind) {
      case Outcome::Kind::untypable: break;
      case Outcome::Kind::guarded: description = fmt::format("guarded ({})", outcome.observed); break;
      case Outcome::Kind::kept: description = fmt::format("kept ({})", outcome.observed); break;
      case Outcome::Kind::candidate:
        description = fmt::format("{} -> {} ({:+.2f})", outcome.observed, outcome.text, outcome.delta);
        break;
    }
    failures.push_back({count, word, std::move(description)});
  }
  // Equal counts are ordered by word, so the cut to `exampleCount` picks the same examples each
  // run.
  std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) {
    return a.occurrences != b.occurrences ? a.occurrences > b.occurrences : a.word < b.word;
  });
  for (std::size_t i = 0; i < failures.size() && i < exampleCount; ++i) {
    result.examples.push_back({failures[i].word, failures[i].occurrences, failures[i].outcome});
  }
  return result;
}

}  // namespace morvelt::modeltools
