/*
 * Sends whole lines through the correctors and judges word by word what comes back.
 * runSentenceTrial hands a line as typed to a SelectionCorrector at once, runLiveTrial feeds a
 * StreamCorrector key by key through typeLive, and runMixedTrial does both for texts whose parts
 * have different home layouts. The line as meant, as typed and as corrected then goes to a
 * LineJudge, which matches the three by piece and character position and gathers figures until
 * result() hands them over. A StreamCorrector carries state from key to key, so unrelated texts
 * need endRun() or a fresh copy between them.
 */
#include "ModelTraining/SentenceEvaluation.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/LayoutDetector.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::modeltools {
namespace {

using Characters = std::vector<std::string_view>;

bool isBlank(std::string_view character) {
  const auto scalar = unicode::firstScalar(character);
  return scalar && unicode::isWhitespace(*scalar);
}

// The blank-separated pieces of a text.
std::vector<std::string_view> pieces(std::string_view text) {
  // The pieces are views into `text`, and callers build on that: they find a piece's offset by
  // subtracting data() pointers.
  std::vector<std::string_view> out;
  const char* start = nullptr;
  const char* end = nullptr;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    if (isBlank(c)) {
      if (start != nullptr) out.emplace_back(start, static_cast<std::size_t>(end - start));
      start = nullptr;
    } else {
      if (start == nullptr) start = c.data();
      end = c.data() + c.size();
    }
    return true;
  });
  // The last piece has no blank behind it to close it.
  if (start != nullptr) out.emplace_back(start, static_cast<std::size_t>(end - start));
  return out;
}

// The caller keeps `to` within `characters`, which is why LineJudge compares the lengths of two
// pieces before it uses positions of one in the other.
std::string joined(const Characters& characters, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += characters[i];
  return out;
}

// Compares after Apostrophe::normalise, so a difference that it evens out does not count as a
// change, while a difference in case is not treated specially here.
bool same(std::string_view a, std::string_view b) {
  return layout::Apostrophe::normalise(a) == layout::Apostrophe::normalise(b);
}

// The words of a piece: runs of letters with apostrophes between them, of two or more
// letters, as [first, last) character positions.
std::vector<std::pair<std::size_t, std::size_t>> wordsOf(const Characters& characters, std::size_t fewest = 2,
                                                         std::size_t most = std::numeric_limits<std::size_t>::max()) {
  // Apostrophes take a position but are no letters: "don't" has 4 letters over 5 positions. By
  // default "rock-n-roll" gives [0, 4) and [7, 11), the single "n" being too short.
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t i = 0;
  while (i < characters.size()) {
    if (!unicode::isLetter(characters[i])) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    std::size_t last = i;
    std::size_t letters = 0;
    while (i < characters.size()) {
      if (unicode::isLetter(characters[i])) {
        ++letters;
        last = ++i;
      } else if (layout::Apostrophe::isVariant(characters[i]) && i + 1 < characters.size() &&
                 unicode::isLetter(characters[i + 1])) {
        // Stepped over only when a letter follows, so a closing quotation mark ends the word.
        // `last` stays behind the last letter.
        ++i;
      } else {
        break;
      }
    }
    if (letters >= fewest && letters <= most) words.emplace_back(first, last);
  }
  return words;
}

bool holdsNonLetter(std::string_view text) {
  bool found = false;
  unicode::forEachGrapheme(text, [&](std::string_view c) {
    // Returning false stops the walk, so `found` keeps the verdict on the character that ended it.
    found = !unicode::isLetter(c) && !layout::Apostrophe::isVariant(c);
    return !found;
  });
  return found;
}

// The first class that fits wins, so a failure is counted once even when several would do. The
// tests look at the text as typed, since that is what the corrector was given: first the whole
// piece, then the word alone. A word with a letter on a punctuation key is taken out before
// checkToken could refuse it for another reason.
SentenceFailure failureOf(std::string_view typedPiece, std::string_view typedWord, std::size_t letters,
                          const layout::CharacterSet& wordCharacters) {
  if (layout::GuardList::checkSpan(typedPiece, wordCharacters)) return SentenceFailure::guardedSpan;
  if (holdsNonLetter(typedWord)) return SentenceFailure::punctuationKey;
  if (layout::GuardList::checkToken(typedWord, layout::GuardList::defaultMinimumLength, wordCharacters)) {
    return SentenceFailure::acronymOrMixed;
  }
  if (letters <= 3) return SentenceFailure::shortWord;
  return SentenceFailure::other;
}

}  // namespace

std::string_view name(SentenceFailure failure) noexcept {
  switch (failure) {
    case SentenceFailure::guardedSpan: return "in a guarded span (digits, paths, addresses)";
    case SentenceFailure::shortWord: return "short word (2-3 letters)";
    case SentenceFailure::punctuationKey: return "letter on a punctuation key of the active layout";
    case SentenceFailure::acronymOrMixed: return "refused by the word guards (capitals, mixed script)";
    case SentenceFailure::other: return "other";
  }
  // Each case above returns, so this line serves only a value that has no case.
  return "other";
}

std::vector<std::string> runningLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The last line sets `end` to the text's size and so `pos` to one more, which ends the loop.
  // After a final newline there is one more round with an empty line, which has no pieces and adds
  // nothing.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> parts = pieces(text.substr(pos, end - pos));
    if (!parts.empty()) {
      // Spans from the first piece to the last: blanks at the ends fall away, those in between
      // stay as they are.
      const char* first = parts.front().data();
      const char* last = parts.back().data() + parts.back().size();
      const std::string_view line(first, static_cast<std::size_t>(last - first));
      bool letter = false;
      unicode::forEachGrapheme(line, [&](std::string_view c) {
        letter = unicode::isLetter(c);
        return !letter;
      });
      // A line without a letter holds no word to judge.
      if (letter) lines.push_back(unicode::nfc(line));
    }
    pos = end + 1;
  }
  return lines;
}

// Gives the text a field would show if the line were typed on the keys of `home` while `active` is
// on. Blanks are copied, so the result has its pieces in the same order as the line.
std::string typedLine(std::string_view line, const layout::LayoutTable& home, const layout::LayoutTable& active) {
  const auto apostrophe = apostropheKey(home);
  const auto keyOf = [&](std::string_view c) {
    return apostrophe && layout::Apostrophe::isVariant(c) ? apostrophe : home.stroke(c);
  };
  std::string typed;
  // A Latin line that comes out in Cyrillic needs two bytes a letter where it had one.
  typed.reserve(line.size() * 2);
  std::size_t done = 0;
  for (const std::string_view piece : pieces(line)) {
    const auto start = static_cast<std::size_t>(piece.data() - line.data());
    typed += line.substr(done, start - done);  // the blanks before it
    done = start + piece.size();
    bool foreign = false;
    unicode::forEachGrapheme(piece, [&](std::string_view c) {
      // A letter without a key in the home layout cannot have been typed there, so the whole
      // piece, and not just that letter, is taken over unchanged.
      foreign = unicode::isLetter(c) && !keyOf(c);
      return !foreign;
    });
    if (foreign) {
      typed += piece;
      continue;
    }
    unicode::forEachGrapheme(piece, [&](std::string_view c) {
      const auto stroke = keyOf(c);
      const auto text = stroke ? active.character(*stroke) : std::nullopt;
      // A character without a key, or whose key gives nothing in the active layout, stays as it
      // is. No character is dropped, which is what lets LineJudge match words by position.
      typed += text ? *text : c;
      return true;
    });
  }
  typed += line.substr(done);
  return typed;
}

// The margins and the minimum length are taken from CorrectionPolicy::production, so a trial
// measures the corrector at those settings and not at its own.
layout::SelectionCorrector sentenceCorrector(const layout::NGramModelSet& models,
                                             std::vector<layout::LayoutTable> layouts,
                                             std::shared_ptr<const layout::LexiconOracle> lexicon) {
  layout::GuardList guards;
  guards.minimumLength = layout::CorrectionPolicy::production.minimumLength;
  layout::LayoutDetector detector(models.models, layout::CorrectionPolicy::production.margin, guards);
  // Without a lexicon there is nothing for the veto to ask. This has to be settled before
  // `lexicon` is moved away below.
  const layout::LexiconVeto veto = lexicon ? layout::AggressivenessLevel::balanced().lexiconVeto
                                           : layout::LexiconVeto::off;
  return layout::SelectionCorrector(std::move(detector), std::move(layouts),
                                    layout::CorrectionPolicy::production.contextMargin, nullptr, veto,
                                    std::move(lexicon));
}

namespace {

// Judges the words of one line: as it was meant, as it was typed and as it came back.
class LineJudge {
 public:
  LineJudge(const Trial& trial, const layout::CharacterSet& wordCharacters, bool outcomes)
      : trial_(trial), wordCharacters_(wordCharacters), keepOutcomes_(outcomes) {}

  // Adds one line to the figures. The line as meant decides which words there are; the other two
  // texts are only looked up at the places of those words.
  void judge(const std::string& line, const std::string& typed, const std::string& correctedLine, std::size_t edits) {
    tally_.edits += edits;
    const auto original = pieces(line);
    const auto typedPieces = pieces(typed);
    const auto corrected = pieces(correctedLine);
    // Blanks are typed on the same key in every layout and the correctors never edit them,
    // so the pieces line up; should they not, the line is judged as a whole.
    const bool aligned = original.size() == typedPieces.size() && original.size() == corrected.size();
    std::size_t judged = 0;
    for (std::size_t p = 0; p < original.size(); ++p) {
      const Characters o = unicode::graphemes(original[p]);
      // The other lists may be shorter when the pieces do not line up, so `p` is used on them only
      // when they do.
      const Characters t = aligned ? unicode::graphemes(typedPieces[p]) : Characters{};
      const Characters c = aligned ? unicode::graphemes(corrected[p]) : Characters{};
      // One-letter words are counted apart, so that the other figures compare with earlier runs.
      if (aligned && t.size() == o.size() && c.size() == o.size()) {
        for (const auto& [first, last] : wordsOf(o, 1, 1)) {
          // Only a letter that was typed wrong counts here, so `singles` is the number that
          // singlesRestored is measured against.
          if (same(joined(t, first, last), joined(o, first, last))) continue;
          ++tally_.singles;
          if (same(joined(c, first, last), joined(o, first, last))) ++tally_.singlesRestored;
        }
      }
      const auto words = wordsOf(o);
      if (words.empty()) continue;
      for (const auto& [first, last] : words) {
        ++judged;
        ++tally_.words;
        const std::string word = joined(o, first, last);
        std::string typedWord;
        bool differing = false;
        bool back = false;
        std::string became;
        // With equal lengths the characters match one to one, and the word's positions in the
        // original pick out the typed word. Otherwise the whole piece is compared, and without
        // alignment the whole line, so the words in it share one verdict.
        if (aligned && t.size() == o.size()) {
          typedWord = joined(t, first, last);
          differing = !same(typedWord, word);
        } else {
          typedWord = aligned ? std::string(typedPieces[p]) : typed;
          differing = !same(typedWord, aligned ? std::string(original[p]) : line);
        }
        // Tested apart from the typed side, because a correction can change the length of a piece
        // that typing had kept.
        if (aligned && c.size() == o.size()) {
          became = joined(c, first, last);
          back = same(became, word);
        } else {
          became = aligned ? std::string(corrected[p]) : correctedLine;
          back = same(became, aligned ? std::string(original[p]) : line);
        }
        if (keepOutcomes_) {
          outcomes_.push_back({lineIndex_, word, aligned ? std::string(typedPieces[p]) : typed,
                               aligned ? std::string(corrected[p]) : correctedLine, differing, back});
        }
        // A word typed wrong is either restored or a failure with a class; a word typed right is
        // either left alone or spoiled. Only failures and spoiled words go on to `failed_`.
        if (differing) {
          ++tally_.differing;
          if (back) {
            ++tally_.restored;
            continue;
          }
          const std::string_view typedPiece = aligned ? typedPieces[p] : std::string_view(typed);
          ++tally_.failures[failureOf(typedPiece, typedWord, last - first, wordCharacters_)];
        } else {
          if (back) continue;
          ++tally_.spoiled;
        }
        Seen& seen = failed_[word];
        ++seen.occurrences;
        // The first failure of a word supplies its text; later ones only raise the count.
        if (seen.outcome.empty()) seen.outcome = fmt::format("{} -> {}", typedWord, became);
      }
    }
    // Raised before the return below, so that the index in an outcome matches the line's place in
    // the caller's list even after lines without words.
    ++lineIndex_;
    if (judged == 0) return;
    ++tally_.lines;
    if (same(correctedLine, line)) ++tally_.linesRestored;
    if (edits > 0) ++tally_.linesChanged;
  }

  // Call this once, at the end: the outcome texts and the outcomes are moved out of the judge.
  SentenceResult result(std::size_t exampleCount) {
    std::vector<TrialResult::Example> examples;
    examples.reserve(failed_.size());
    for (auto& [word, seen] : failed_) examples.push_back({word, seen.occurrences, std::move(seen.outcome)});
    // `failed_` has no fixed order, so equal counts are ordered by word to make the cut
    // repeatable.
    std::sort(examples.begin(), examples.end(), [](const auto& a, const auto& b) {
      return a.occurrences != b.occurrences ? a.occurrences > b.occurrences : a.word < b.word;
    });
    if (examples.size() > exampleCount) examples.resize(exampleCount);
    return SentenceResult{trial_, tally_, std::move(examples), std::move(outcomes_)};
  }

 private:
  struct Seen {
    std::size_t occurrences = 0;
    std::string outcome;
  };
  Trial trial_;
  // Held by reference, so the set must outlive the judge.
  const layout::CharacterSet& wordCharacters_;
  bool keepOutcomes_;
  SentenceTally tally_;
  std::unordered_map<std::string, Seen> failed_;
  std::size_t lineIndex_ = 0;
  std::vector<WordOutcome> outcomes_;
};

}  // namespace

SentenceResult runSentenceTrial(const layout::SelectionCorrector& corrector, const Trial& trial,
                                std::span<const std::string> lines, std::span<const layout::LayoutTable> pool,
                                std::size_t exampleCount, bool outcomes) {
  const layout::LayoutTable& home = tableOf(pool, trial.home);
  const layout::LayoutTable& active = tableOf(pool, trial.active);
  LineJudge judge(trial, corrector.wordCharacters(), outcomes);
  for (const std::string& line : lines) {
    // In a trial typed right the line goes in unchanged, so a word that does not come back the
    // same is spoiled.
    const std::string typed = trial.typedRight() ? line : typedLine(line, home, active);
    const layout::SelectionCorrection correction = corrector.correct(typed, active, "");
    judge.judge(line, typed, correction.corrected, correction.edits.size());
  }
  return judge.result(exampleCount);
}

// Uses the same production margin and minimum length as sentenceCorrector. It takes no lexicon,
// because typeLive puts the lexicon's questions itself.
layout::StreamCorrector liveCorrector(const layout::NGramModelSet& models, std::vector<layout::LayoutTable> layouts) {
  layout::GuardList guards;
  guards.minimumLength = layout::CorrectionPolicy::production.minimumLength;
  layout::LayoutDetector detector(models.models, layout::CorrectionPolicy::production.margin, guards);
  return layout::StreamCorrector(std::move(detector), std::move(layouts), layout::AggressivenessLevel::balanced());
}

std::string typeLive(layout::StreamCorrector& corrector, std::string_view line, const layout::LayoutTable& home,
                     const layout::LayoutTable& active, std::span<const layout::LayoutTable> pool,
                     std::size_t& corrections, const layout::LexiconOracle* lexicon) {
  // The span covers one local part, which lives until the call returns.
  const Part part{line, &home};
  return typeLive(corrector, std::span<const Part>(&part, 1), active, pool, corrections, lexicon);
}

// Plays the parts into the corrector as keys and keeps in `shown` what the field would hold. The
// keys of a word wait in `pending` until a blank, are then fed in order with the space key after
// them, and each correction that comes back rewrites `shown`. `corrections` is added to and not
// reset, so the caller sets it to 0.
std::string typeLive(layout::StreamCorrector& corrector, std::span<const Part> parts, const layout::LayoutTable& active,
                     std::span<const layout::LayoutTable> pool, std::size_t& corrections,
                     const layout::LexiconOracle* lexicon) {
  const layout::KeyStroke space{layout::StreamCorrector::spaceKeyCode, 0};
  const layout::StreamContext context{};
  std::vector<std::string> shown;  // the text in the field, character by character
  // Feeds one key whose text is already shown, followed by `after` characters shown since.
  const auto feed = [&](layout::KeyStroke key, const layout::LayoutTable& table, std::size_t after) {
    auto correction = corrector.typed(key, table, context);
    if (!correction) return;
    // As the application does: a reading the lexicon knows nowhere gives way to one it knows, the
    // veto judges the last word and each word taken along before it.
    const layout::LexiconVeto veto = layout::AggressivenessLevel::balanced().lexiconVeto;
    if (lexicon != nullptr) {
      // Done before the vetoes, because they have to judge the correction that would be applied.
      if (auto known = layout::GuardList::knownReading(*correction, *lexicon)) correction = std::move(known);
      // A vetoed correction is dropped whole: the field stays as it is and nothing is counted.
      if (layout::GuardList::lexiconVeto(veto, correction->withoutLead(), table.sourceID(), *lexicon)) return;
      if (correction->lead && layout::GuardList::leadVetoed(veto, *correction, table.sourceID(), *lexicon)) {
        // Only the words taken along were refused, so the correction shrinks to its last word and
        // is dropped just when that leaves nothing.
        correction = correction->lastWord();
        if (!correction) return;
      }
    }
    ++corrections;
    // As the application does: a word the lexicon places in Ukrainian or Russian counts for it.
    if (lexicon != nullptr) {
      if (const auto language = layout::GuardList::lexiconLanguage(correction->withoutLead(), table, pool, *lexicon)) {
        corrector.heardLanguage(*language);
      }
    }
    // The correction refers to the text up to its key, but later characters are already in the
    // field. They are set aside, the correction is made at the end of what remains, and they are
    // put back. With 10 shown, `after` 2 and a selection of 5, the field shrinks to 8, then to 3,
    // and with a replacement of 5 ends at 10 again.
    const std::vector<std::string> rest(shown.end() - static_cast<std::ptrdiff_t>(after), shown.end());
    shown.resize(shown.size() - after);
    // A negative length selects nothing, and one longer than the field is cut down to it.
    const auto selected = static_cast<std::size_t>(std::max<std::int64_t>(0, correction->selectLength));
    shown.resize(shown.size() - std::min(selected, shown.size()));
    for (std::string_view c : unicode::graphemes(correction->replacement)) shown.emplace_back(c);
    shown.insert(shown.end(), rest.begin(), rest.end());
  };
  // The keys of the word being typed: shown as they come, and replayed into the corrector at
  // the next blank, as the live session replays the tap's buffer at a word boundary.
  struct Pending {
    layout::KeyStroke key;
    const layout::LayoutTable* table;
  };
  std::vector<Pending> pending;
  const auto blank = [&](std::string_view c) {
    // The key at `i` has the rest of the pending keys' characters behind it: 2, 1 and 0 for a word
    // of three keys.
    for (std::size_t i = 0; i < pending.size(); ++i) feed(pending[i].key, *pending[i].table, pending.size() - 1 - i);
    pending.clear();
    // Shown before its key is fed, as feed expects, so a correction it brings counts back from
    // behind the blank. Whichever blank the text holds, the corrector gets the space key.
    shown.emplace_back(c);
    feed(space, active, 0);
  };

  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) blank(" ");  // the parts follow one another, a blank apart
    const std::string_view line = parts[p].text;
    const layout::LayoutTable& home = *parts[p].home;
    const auto apostrophe = apostropheKey(home);
    const auto keyOf = [&](const layout::LayoutTable& table, std::string_view c) {
      // The apostrophe key belongs to the home layout, so it is used only when that very table is
      // asked; another table is searched for the character itself.
      return &table == &home && apostrophe && layout::Apostrophe::isVariant(c) ? apostrophe : table.stroke(c);
    };
    std::size_t done = 0;
    for (const std::string_view piece : pieces(line)) {
      const auto start = static_cast<std::size_t>(piece.data() - line.data());
      unicode::forEachGrapheme(line.substr(done, start - done), [&](std::string_view c) {
        blank(c);
        return true;
      });
      done = start + piece.size();
      // A piece holding a letter the home layout has no key for was typed in a layout that has
      // them all (a Latin word in a Cyrillic line); the rest is typed on the home layout's keys
      // with the active layout on.
      const layout::LayoutTable* table = &active;
      // `keys` is the layout whose keys are pressed and `table` the one that is on. They may
      // differ for ordinary pieces and are the same for a foreign one, which therefore comes out
      // as it was meant.
      const layout::LayoutTable* keys = &home;
      bool foreign = false;
      unicode::forEachGrapheme(piece, [&](std::string_view c) {
        foreign = unicode::isLetter(c) && !keyOf(home, c);
        return !foreign;
      });
      if (foreign) {
        // Stays null when no layout of the pool has all the letters; the characters then take the
        // path without a key below.
        table = nullptr;
        for (const auto& t : pool) {
          bool all = true;
          unicode::forEachGrapheme(piece, [&](std::string_view c) {
            all = !unicode::isLetter(c) || t.stroke(c).has_value();
            return all;
          });
          if (all) {
            table = &t;
            break;
          }
        }
        keys = table;
      }
      unicode::forEachGrapheme(piece, [&](std::string_view c) {
        const auto stroke = keys != nullptr ? keyOf(*keys, c) : std::nullopt;
        // `table` is null only together with `keys`, and then there is no stroke, so it is not
        // dereferenced.
        const auto text = stroke ? table->character(*stroke) : std::nullopt;
        if (!text) {
          // No key of the layout types it (a dash or a quotation mark of typesetting): it comes
          // through a third-level or composed key, which the tap takes for a modified key and
          // which clears the keys collected so far, so the word typed after it is a word of its
          // own; the live session hears of it and ends the run of words before it.
          shown.emplace_back(c);
          pending.clear();
          corrector.endRun();
          return true;
        }
        // One element is shown for one pending key; the count of characters behind a key, given to
        // feed, rests on this.
        shown.emplace_back(*text);
        pending.push_back({*stroke, table});
        return true;
      });
    }
    unicode::forEachGrapheme(line.substr(done), [&](std::string_view c) {
      blank(c);
      return true;
    });
  }
  // The text's last word is closed as the next word would close it.
  blank(" ");
  // That blank only closed the last word and is no part of the text.
  shown.pop_back();
  std::string out;
  for (const auto& c : shown) out += c;
  return out;
}

SentenceResult runLiveTrial(const layout::StreamCorrector& corrector, const Trial& trial,
                            std::span<const std::string> lines, std::span<const layout::LayoutTable> pool,
                            std::size_t exampleCount, const layout::LexiconOracle* lexicon, bool outcomes) {
  const layout::LayoutTable& home = tableOf(pool, trial.home);
  const layout::LayoutTable& active = tableOf(pool, trial.active);
  // The caller's corrector stays untouched. One copy serves all the lines, with only the run ended
  // between them.
  layout::StreamCorrector live = corrector;
  LineJudge judge(trial, live.wordCharacters(), outcomes);
  for (const std::string& line : lines) {
    const std::string typed = trial.typedRight() ? line : typedLine(line, home, active);
    std::size_t corrections = 0;
    live.endRun();  // each line is typed after a Return
    // Gets the line as meant, since typeLive finds the keys from the home layout itself; `typed`
    // is there for the judge.
    const std::string corrected = typeLive(live, line, home, active, pool, corrections, lexicon);
    judge.judge(line, typed, corrected, corrections);
  }
  return judge.result(exampleCount);
}

// Cuts each line where an end mark, one blank and a capital follow one another, and keeps
// sentences of `fewest` to `most` pieces, both included. "Yes. We go." splits into "Yes." and "We
// go."; with `fewest` at 2 only the second is kept.
std::vector<std::string> sentencesOf(std::span<const std::string> lines, std::size_t fewest, std::size_t most) {
  const auto ends = [](std::string_view c) {
    const auto first = unicode::firstScalar(c);
    return first && (*first == U'.' || *first == U'?' || *first == U'!');
  };
  // A letter that lower-casing changes, so letters without case never start a sentence here.
  const auto capital = [](std::string_view c) { return unicode::isLetter(c) && unicode::lowercased(c) != c; };
  std::vector<std::string> out;
  const auto keep = [&](std::string_view sentence) {
    const std::vector<std::string_view> characters = unicode::graphemes(sentence);
    // Drops fragments, such as the tail of a line that breaks off without an end mark.
    if (characters.empty() || !capital(characters.front()) || !ends(characters.back())) return;
    const std::size_t count = pieces(sentence).size();
    if (count >= fewest && count <= most) out.emplace_back(sentence);
  };
  for (const std::string& line : lines) {
    const Characters characters = unicode::graphemes(line);
    std::size_t start = 0;
    // Looks two characters ahead. Adding to `i` keeps the test right for short lines, where
    // subtracting from the unsigned size would wrap round.
    for (std::size_t i = 0; i + 2 < characters.size(); ++i) {
      if (!ends(characters[i]) || !isBlank(characters[i + 1]) || !capital(characters[i + 2])) continue;
      keep(joined(characters, start, i + 1));
      // Passes over the end mark and the blank to the capital that starts the next sentence.
      start = i + 2;
    }
    keep(joined(characters, start, characters.size()));
  }
  return out;
}

std::pair<MixedResult, MixedResult> runMixedTrial(const layout::SelectionCorrector& selection,
                                                  const layout::StreamCorrector& live, const MixedTrial& trial,
                                                  const layout::LayoutTable& active,
                                                  std::span<const layout::LayoutTable> pool, std::size_t exampleCount,
                                                  const layout::LexiconOracle* lexicon) {
  // A mixed text has no single home layout, so the trial's name takes that field. LineJudge only
  // hands the Trial on into its result, so the layout lookup never sees this name.
  const Trial named{layout::LanguageTag::en, trial.name, std::string(active.sourceID())};
  LineJudge bySelection(named, selection.wordCharacters(), false);
  LineJudge byLive(named, live.wordCharacters(), false);
  MixedResult selected;
  MixedResult typedLive;
  // Each sentence judged whole: its pieces as they came back against those meant.
  const auto sentences = [](const std::vector<Part>& text, std::string_view meant, std::string_view corrected,
                            MixedResult& into) {
    const auto want = pieces(meant);
    const auto got = pieces(corrected);
    // Index of the part's first piece within the whole text. It adds up because the parts are
    // joined with a blank, which keeps their pieces apart.
    std::size_t at = 0;
    for (const Part& part : text) {
      const std::size_t count = pieces(part.text).size();
      ++into.sentences;
      // With another number of pieces the positions no longer match, so none of the text's
      // sentences counts as restored.
      bool right = want.size() == got.size();
      for (std::size_t i = at; right && i < at + count; ++i) right = same(want[i], got[i]);
      if (right) ++into.sentencesRestored;
      at += count;
    }
  };
  for (const std::vector<Part>& text : trial.texts) {
    std::string meant;
    std::string typed;
    for (const Part& part : text) {
      // Both texts get the same blank at the same place, so that their pieces line up for the
      // judge.
      if (!meant.empty()) {
        meant += ' ';
        typed += ' ';
      }
      meant += part.text;
      // A part whose own layout is the active one is typed right and goes in unchanged.
      typed += part.home->sourceID() == active.sourceID() ? std::string(part.text)
                                                          : typedLine(part.text, *part.home, active);
    }
    const layout::SelectionCorrection corrected = selection.correct(typed, active, "");
    bySelection.judge(meant, typed, corrected.corrected, corrected.edits.size());
    sentences(text, meant, corrected.corrected, selected);
    selected.texts.emplace_back(typed, corrected.corrected);
    layout::StreamCorrector fresh = live;  // each text in a fresh field, nothing remembered
    std::size_t corrections = 0;
    // Takes the parts and not `typed`, because the keys depend on each part's home layout.
    const std::string field = typeLive(fresh, text, active, pool, corrections, lexicon);
    byLive.judge(meant, typed, field, corrections);
    sentences(text, meant, field, typedLive);
    typedLive.texts.emplace_back(typed, field);
  }
  selected.words = bySelection.result(exampleCount);
  typedLive.words = byLive.result(exampleCount);
  // The selection's result comes first, the live one second; both have the same type, so callers
  // must keep to this order.
  return {std::move(selected), std::move(typedLive)};
}

}  // namespace morvelt::modeltools
