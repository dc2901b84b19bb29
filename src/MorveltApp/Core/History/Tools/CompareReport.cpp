/*
 * Compares two texts by lines and, when both are JSON, by values, and flattens each comparison
 * into one display string with rows and marks. of() runs the comparisons, then render() feeds the
 * changes to a Builder, whose running UTF-16 offset gives the row and mark ranges, although the
 * strings themselves hold UTF-8. summary() counts from the change lists and not from the rows, so
 * the row limit does not alter its numbers. label() cuts a row's text back out of the display. A
 * cancelled render() returns what it has so far, and of() throws that away.
 */
#include "MorveltApp/Core/History/Tools/CompareReport.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

using transform::CharacterRange;
using transform::JSONChange;
using transform::LineChange;
using transform::TextDiff;

constexpr std::string_view lineBreakMark = "⏎";
// Rows built between two looks at the cancel flag.
constexpr std::size_t cancelStride = 64;

// mayBreak() looks for the UTF-8 bytes of these same scalars. A scalar added here must be added
// there too, or the shortcuts that skip the character walk would leave it unreplaced.
bool isLineBreak(char32_t scalar) noexcept {
  switch (scalar) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

// Whether the bytes may hold a line-breaking character (a cheap test before a character walk).
bool mayBreak(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D) return true;
    // U+0085 is C2 85 in UTF-8, U+2028 and U+2029 are E2 80 A8 and E2 80 A9. The length tests come
    // first so that a sequence cut off at the end of the text is not read past.
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return true;
    if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      return true;
    }
  }
  return false;
}

// Each prefix is two UTF-16 units long, though the minus sign takes more than one byte. label()
// skips exactly two units, so a longer or shorter prefix would shift what is spoken.
std::string_view prefix(CompareReport::Kind kind) noexcept {
  switch (kind) {
    case CompareReport::Kind::removed:
    case CompareReport::Kind::changedOld: return "− ";
    case CompareReport::Kind::added:
    case CompareReport::Kind::changedNew: return "+ ";
    case CompareReport::Kind::same:
    case CompareReport::Kind::changed:
    case CompareReport::Kind::folded: return "  ";
  }
  return "  ";
}

bool isCancelled(const std::atomic<bool>* cancelled) { return cancelled != nullptr && cancelled->load(); }

}  // namespace

// Accumulates one rendering: the display, its rows and its UTF-16 length so far.
class CompareReport::Builder {
 public:
  explicit Builder(std::size_t reserveBytes) { out_.display.reserve(reserveBytes); }

  [[nodiscard]] std::size_t offset() const noexcept { return offset_; }

  // The line feed is written before the row's start is taken, so it belongs to no row, and the
  // last row has none after it. There is one rowStart_, and the separator depends on the rows
  // already stored, so each begin() needs its end() before the next begin().
  void begin(Kind kind) {
    if (!out_.rows.empty()) raw("\n");
    rowStart_ = offset_;
    raw(prefix(kind));
  }

  // Appends a text unchanged.
  void raw(std::string_view text) {
    // Text enters the display only here, which keeps offset_ equal to the display's UTF-16 length.
    out_.display.append(text);
    offset_ += unicode::utf16Length(text);
  }

  // Appends a text with its line breaks shown as "⏎", and gives the display ranges of the
  // character ranges (ascending) it was asked to mark.
  std::vector<TextSpan> append(std::string_view text, const std::vector<CharacterRange>& ranges) {
    std::vector<TextSpan> marks;
    // With nothing to mark and no break to replace, the walk would only copy the text, so it is
    // copied whole.
    if (ranges.empty() && !mayBreak(text)) {
      raw(text);
      return marks;
    }
    std::size_t count = 0;
    std::size_t current = 0;
    std::size_t markStart = 0;
    unicode::forEachGrapheme(text, [&](std::string_view character) {
      // Ranges count graphemes of the source, marks count UTF-16 units of the display. For "abc"
      // with the range 1 to 2, written at offset 2, the mark starts at 3 when one character has
      // been counted and closes after "b" with length 1. The start is taken before the character
      // is written and the end after it. `current` moves on only at an upper bound, so the ranges
      // must be disjoint and not empty; one may begin where the previous one ends.
      if (current < ranges.size() && count == ranges[current].lowerBound) markStart = offset_;
      const auto first = unicode::firstScalar(character);
      if (first && isLineBreak(*first)) {
        raw(lineBreakMark);
      } else {
        raw(character);
      }
      ++count;
      if (current < ranges.size() && count == ranges[current].upperBound) {
        marks.push_back(TextSpan{markStart, offset_ - markStart});
        ++current;
      }
      return true;
    });
    return marks;
  }

  void end(Kind kind, std::vector<TextSpan> oldMarks = {}, std::vector<TextSpan> newMarks = {}) {
    out_.rows.push_back(Row{kind, TextSpan{rowStart_, offset_ - rowStart_}, std::move(oldMarks), std::move(newMarks)});
  }

  // Goes through raw(), which replaces no line breaks, so the text has to be a single line, as the
  // localized count lines are.
  void row(Kind kind, std::string_view text) {
    begin(kind);
    raw(text);
    end(kind);
  }

  void tail(std::size_t more) {
    row(Kind::folded,
        l10n::localizedCount(textDomain, "… %lld more line …", "… %lld more lines …", static_cast<long long>(more)));
  }

  // Moves the result out, so the builder is spent afterwards.
  Rendered done() { return std::move(out_); }

 private:
  Rendered out_;
  std::size_t offset_ = 0;
  std::size_t rowStart_ = 0;
};

CompareReport CompareReport::of(std::string old, std::string new_) {
  const std::atomic<bool> never{false};
  // The flag is never set, so the other overload has no path that returns nothing, and the
  // dereference holds.
  return *of(std::move(old), std::move(new_), never);
}

std::optional<CompareReport> CompareReport::of(std::string old, std::string new_, const std::atomic<bool>& cancelled) {
  if (cancelled.load()) return std::nullopt;
  CompareReport report;
  auto lines = TextDiff::lineComparison(old, new_);
  report.lines = std::move(lines.changes);
  report.linesComplete = lines.complete;
  if (cancelled.load()) return std::nullopt;
  if (auto json = TextDiff::jsonComparison(old, new_)) {
    report.json = std::move(json->changes);
    report.jsonComplete = json->complete;
  }
  if (cancelled.load()) return std::nullopt;
  // Compares bytes, so the same letter in composed and decomposed form counts as different.
  report.identical = old == new_;
  report.textView = render(report.lines, &cancelled);
  if (report.json) report.jsonView = render(*report.json, &cancelled);
  // render() breaks off when the flag is set and still returns its partial rows. This check after
  // both renderings keeps such a view from leaving here, which relies on the flag staying set once
  // it is set.
  if (cancelled.load()) return std::nullopt;
  // The texts move into the report last, because the comparisons and the equality test above still
  // read them.
  report.old = std::move(old);
  report.new_ = std::move(new_);
  return report;
}

std::string CompareReport::visible(std::string_view line) {
  if (!mayBreak(line)) return std::string(line);
  bool breaks = false;
  std::string out;
  out.reserve(line.size());
  unicode::forEachGrapheme(line, [&](std::string_view character) {
    const auto first = unicode::firstScalar(character);
    if (first && isLineBreak(*first)) {
      out += lineBreakMark;
      breaks = true;
    } else {
      out += character;
    }
    return true;
  });
  // If the walk replaced nothing, the line goes back as it came and not as the reassembled copy.
  return breaks ? out : std::string(line);
}

CompareReport::Rendered CompareReport::render(const std::vector<LineChange>& changes,
                                              const std::atomic<bool>* cancelled) {
  Builder builder(8 * std::min(changes.size(), shownLines));
  std::size_t shown = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Index 0 is a checking point too, so a flag set beforehand yields an empty rendering.
    if (i % cancelStride == 0 && isCancelled(cancelled)) break;
    const LineChange& change = changes[i];
    // A changed line fills two rows, old and new, and the pair is never split. With 1999 rows
    // shown, a changed line would make 2001, so the tail row takes its place, while an unchanged
    // line would still fit.
    const std::size_t lines = change.kind() == LineChange::Kind::changed ? 2 : 1;
    if (shown + lines > shownLines) {
      // Counts the lines left out, not the rows: a changed line, a fold of 10 and an unchanged
      // line remaining give 2 + 10 + 1 = 13. The tail itself comes on top of the shownLines limit.
      std::size_t more = 0;
      for (std::size_t k = i; k < changes.size(); ++k) {
        switch (changes[k].kind()) {
          case LineChange::Kind::changed: more += 2; break;
          case LineChange::Kind::folded: more += changes[k].as<LineChange::Folded>()->count; break;
          default: more += 1; break;
        }
      }
      builder.tail(more);
      break;
    }
    shown += lines;
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          // The branches have to be `if constexpr`, since the alternatives have different members
          // and a plain `if` would not compile for them all. The final else takes the folds and
          // reads their count.
          if constexpr (std::is_same_v<C, LineChange::Same>) {
            builder.begin(Kind::same);
            builder.append(c.line, {});
            builder.end(Kind::same);
          } else if constexpr (std::is_same_v<C, LineChange::Added>) {
            builder.begin(Kind::added);
            builder.append(c.line, {});
            builder.end(Kind::added);
          } else if constexpr (std::is_same_v<C, LineChange::Removed>) {
            builder.begin(Kind::removed);
            builder.append(c.line, {});
            builder.end(Kind::removed);
          } else if constexpr (std::is_same_v<C, LineChange::Changed>) {
            builder.begin(Kind::changedOld);
            // The marks are ranges in the whole display, so they come from append() while this row
            // is being written. The older row carries only old marks and the newer row only new
            // ones.
            auto oldMarks = builder.append(c.old, c.oldMarks);
            builder.end(Kind::changedOld, std::move(oldMarks));
            builder.begin(Kind::changedNew);
            auto newMarks = builder.append(c.new_, c.newMarks);
            builder.end(Kind::changedNew, {}, std::move(newMarks));
          } else {
            builder.row(Kind::folded,
                        l10n::localizedCount(textDomain, "… %lld identical line …", "… %lld identical lines …",
                                             static_cast<long long>(c.count)));
          }
        },
        change.value());
  }
  return builder.done();
}

CompareReport::Rendered CompareReport::render(const std::vector<JSONChange>& changes,
                                              const std::atomic<bool>* cancelled) {
  Builder builder(16 * std::min(changes.size(), shownLines));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i % cancelStride == 0 && isCancelled(cancelled)) break;
    // Each JSON change fills one row, so the index is also the number of rows written. With 2003
    // changes, 0 to 1999 get rows and the tail reports 3.
    if (i == shownLines) {
      builder.tail(changes.size() - shownLines);
      break;
    }
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, JSONChange::Added>) {
            builder.begin(Kind::added);
            builder.raw(c.path);
            builder.raw(": ");
            builder.raw(c.value);
            builder.end(Kind::added);
          } else if constexpr (std::is_same_v<C, JSONChange::Removed>) {
            builder.begin(Kind::removed);
            builder.raw(c.path);
            builder.raw(": ");
            builder.raw(c.value);
            builder.end(Kind::removed);
          } else {
            builder.begin(Kind::changed);
            builder.raw(c.path);
            builder.raw(": ");
            std::vector<TextSpan> oldMarks;
            std::vector<TextSpan> newMarks;
            // Old and new value share one row, so their ranges are measured around each write. For
            // a first row with path "a", old "1" and new "22", the prefix and "a: " take 5 units,
            // the old mark is at 5 with length 1, the arrow and its spaces take 3, and the new
            // mark is at 9 with length 2.
            const std::size_t oldStart = builder.offset();
            builder.raw(c.old);
            // An empty value gets no mark, which keeps zero-length ranges out of the row.
            if (!c.old.empty()) oldMarks.push_back(TextSpan{oldStart, builder.offset() - oldStart});
            builder.raw(" → ");
            const std::size_t newStart = builder.offset();
            builder.raw(c.new_);
            if (!c.new_.empty()) newMarks.push_back(TextSpan{newStart, builder.offset() - newStart});
            builder.end(Kind::changed, std::move(oldMarks), std::move(newMarks));
          }
        },
        changes[i].value());
  }
  return builder.done();
}

const CompareReport::Rendered& CompareReport::rendered(Mode mode) const {
  // The reference points into this report and is valid only as long as the report is.
  return mode == Mode::json && jsonView ? *jsonView : textView;
}

std::string CompareReport::sameSentence() const {
  const auto lineSummary = TextDiff::summary(lines);
  // Line changes can be above 0 here when the JSON view found none, for instance when only the
  // spacing between values differs: the values are then identical. If the texts differ but the
  // line comparison counts nothing, the difference lies in the line endings.
  if (identical || lineSummary.added + lineSummary.removed + lineSummary.changed > 0) {
    return l10n::localized(textDomain, "Identical");
  }
  return l10n::localized(textDomain, "Identical — only the line endings differ");
}

std::string CompareReport::summary(Mode mode) const {
  long long added = 0;
  long long removed = 0;
  long long changed = 0;
  // JSON mode without a JSON comparison falls back to the line counts and their wording, matching
  // rendered().
  const bool asJSON = mode == Mode::json && json.has_value();
  if (asJSON) {
    for (const auto& change : *json) {
      switch (change.kind()) {
        case JSONChange::Kind::added: ++added; break;
        case JSONChange::Kind::removed: ++removed; break;
        case JSONChange::Kind::changed: ++changed; break;
      }
    }
  } else {
    const auto counts = TextDiff::summary(lines);
    added = static_cast<long long>(counts.added);
    removed = static_cast<long long>(counts.removed);
    changed = static_cast<long long>(counts.changed);
  }
  std::string out;
  if (added + removed + changed == 0) {
    out = sameSentence();
  } else if (asJSON) {
    // `added` is the count handed over for the singular or plural form; the other two fill the
    // remaining places in the order they stand in the text.
    out = l10n::localizedCount(textDomain, "+%lld field · −%lld · %lld changed", "+%lld fields · −%lld · %lld changed",
                               added, {removed, changed});
  } else {
    out = l10n::localizedCount(textDomain, "+%lld line · −%lld · %lld changed", "+%lld lines · −%lld · %lld changed",
                               added, {removed, changed});
  }
  // Each view checks its own completeness flag. The note is added after the "Identical" sentence
  // too, since a search that stopped early may have found nothing.
  if (asJSON && !jsonComplete) {
    out += " · " + l10n::localized(textDomain, "more differences not shown");
  } else if (!asJSON && !linesComplete) {
    out += " · " + l10n::localized(textDomain, "too many differences: the rest is shown as replaced");
  }
  return out;
}

std::string CompareReport::label(const Row& row, std::string_view display) {
  std::string_view text;
  if (row.range.length >= 2) {
    // Row ranges are UTF-16 units while substr() needs bytes, hence the conversion. In "  a\n+ b"
    // the second row is at 4 with length 3, so the text runs from unit 6 to unit 7 and gives "b".
    // The display must be the one the row was built with.
    const std::size_t from = unicode::utf8Offset(display, row.range.location + 2);
    const std::size_t to = unicode::utf8Offset(display, row.range.end());
    text = display.substr(from, to - from);
  }
  const std::string shown(text);
  switch (row.kind) {
    case Kind::same: return l10n::localizedFormat(textDomain, "unchanged: %@", {shown});
    case Kind::added: return l10n::localizedFormat(textDomain, "added: %@", {shown});
    case Kind::removed: return l10n::localizedFormat(textDomain, "removed: %@", {shown});
    case Kind::changedOld: return l10n::localizedFormat(textDomain, "changed, was: %@", {shown});
    case Kind::changedNew: return l10n::localizedFormat(textDomain, "changed, now: %@", {shown});
    case Kind::changed: return l10n::localizedFormat(textDomain, "changed: %@", {shown});
    // A folded row already holds a whole localized sentence, so it gets no lead-in.
    case Kind::folded: return shown;
  }
  return shown;
}

const char* caseName(CompareReport::Kind kind) noexcept {
  switch (kind) {
    case CompareReport::Kind::same: return "same";
    case CompareReport::Kind::added: return "added";
    case CompareReport::Kind::removed: return "removed";
    case CompareReport::Kind::changedOld: return "changedOld";
    case CompareReport::Kind::changedNew: return "changedNew";
    case CompareReport::Kind::changed: return "changed";
    case CompareReport::Kind::folded: return "folded";
  }
  // Reached only by a value outside the enum, since each case above returns.
  return "same";
}

}  // namespace morvelt::app
