#pragma once
// What the history panel's compare view shows for two texts, the older and the newer of two
// marked items: their line comparison and, when both are JSON, their comparison value by
// value, each rendered as one display text with one row per shown line, the row's kind (which
// colours it) and the ranges to highlight inside it; the one-line summary and each row's
// spoken label. A comparison whose search ran out of its budget says so in its summary. A plain
// value: built on a worker thread, shown on the main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/History/Tools/TextSpan.h"
#include "TextTransform/TextDiff.h"

namespace morvelt::app {

struct CompareReport {
  enum class Kind : std::uint8_t { same, added, removed, changedOld, changedNew, changed, folded };
  enum class Mode : std::uint8_t { text, json };

  // The most lines (or JSON changes) a rendering shows; a last row tells how many more there are.
  static constexpr std::size_t shownLines = 2000;

  struct Row {
    Kind kind = Kind::same;
    TextSpan range;  // in the display, its two-unit prefix included, its line feed not
    std::vector<TextSpan> oldMarks;
    std::vector<TextSpan> newMarks;
    friend bool operator==(const Row&, const Row&) = default;
  };

  struct Rendered {
    std::string display;
    std::vector<Row> rows;
    friend bool operator==(const Rendered&, const Rendered&) = default;
  };

  std::string old;
  std::string new_;
  std::vector<transform::LineChange> lines;
  std::optional<std::vector<transform::JSONChange>> json;  // only when both texts are JSON
  bool identical = false;                                  // the same scalars in the same order
  Rendered textView;
  std::optional<Rendered> jsonView;  // exactly when `json` is there
  // Whether each comparison ended within its budget. Past it the line comparison shows the
  // lines it could not match as replaced, and the JSON comparison stops adding changes.
  bool linesComplete = true;
  bool jsonComplete = true;

  friend bool operator==(const CompareReport&, const CompareReport&) = default;

  static CompareReport of(std::string old, std::string new_);
  // The same, giving up (nothing) once `cancelled` is set.
  static std::optional<CompareReport> of(std::string old, std::string new_, const std::atomic<bool>& cancelled);

  // "+2 lines · −1 · 3 changed", "+1 fields · −0 · 2 changed", or the sentence for no change;
  // followed by a note when the comparison shown ran out of its budget.
  [[nodiscard]] std::string summary(Mode mode) const;
  // "Identical", or "Identical — only the line endings differ".
  [[nodiscard]] std::string sameSentence() const;
  // The rendering a mode shows: the JSON one in JSON mode when there is one.
  [[nodiscard]] const Rendered& rendered(Mode mode) const;

  // What a screen reader says for a row: its lead-in ("added: ") and its text.
  static std::string label(const Row& row, std::string_view display);
  // A line with every line-breaking character shown as "⏎".
  static std::string visible(std::string_view line);
  static Rendered render(const std::vector<transform::LineChange>& changes,
                         const std::atomic<bool>* cancelled = nullptr);
  static Rendered render(const std::vector<transform::JSONChange>& changes,
                         const std::atomic<bool>* cancelled = nullptr);

 private:
  class Builder;
};

const char* caseName(CompareReport::Kind kind) noexcept;

}  // namespace morvelt::app
