#pragma once
// Line and JSON comparison for the compare view of the clipboard history.
//
// `TextDiff::lines` compares an older and a newer text line by line: unchanged lines, added and
// removed lines, changed lines with the changed characters marked, and long unchanged stretches
// folded. `TextDiff::json` compares two JSON documents value by value. Both are pure functions
// whose cost is bounded by fixed budgets, so any thread may run them.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvelt::transform {

class JSONValue;

// A half-open range of character (grapheme cluster) offsets, from 0.
struct CharacterRange {
  std::size_t lowerBound = 0;
  std::size_t upperBound = 0;
  bool operator==(const CharacterRange&) const = default;
};

// One entry of a line comparison.
class LineChange {
 public:
  enum class Kind : std::uint8_t { same, added, removed, changed, folded };

  struct Same {
    std::string line;
    bool operator==(const Same&) const = default;
  };
  struct Added {
    std::string line;
    bool operator==(const Added&) const = default;
  };
  struct Removed {
    std::string line;
    bool operator==(const Removed&) const = default;
  };
  // A line of the older text replaced by a line of the newer one; the marks are the changed
  // characters of each side, ascending and never touching one another.
  struct Changed {
    std::string old;
    std::string new_;
    std::vector<CharacterRange> oldMarks;
    std::vector<CharacterRange> newMarks;
    bool operator==(const Changed&) const = default;
  };
  // This many unchanged lines are hidden here.
  struct Folded {
    std::size_t count = 0;
    bool operator==(const Folded&) const = default;
  };

  using Value = std::variant<Same, Added, Removed, Changed, Folded>;

  LineChange(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  static LineChange same(std::string line) { return LineChange(Same{std::move(line)}); }
  static LineChange added(std::string line) { return LineChange(Added{std::move(line)}); }
  static LineChange removed(std::string line) { return LineChange(Removed{std::move(line)}); }
  static LineChange changed(std::string old, std::string new_, std::vector<CharacterRange> oldMarks,
                            std::vector<CharacterRange> newMarks) {
    return LineChange(Changed{std::move(old), std::move(new_), std::move(oldMarks), std::move(newMarks)});
  }
  static LineChange folded(std::size_t count) { return LineChange(Folded{count}); }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  [[nodiscard]] const Value& value() const noexcept { return value_; }
  template <class Case>
  [[nodiscard]] const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const LineChange&) const = default;

 private:
  Value value_;
};

// One difference between two JSON documents; values are rendered as compact JSON text.
class JSONChange {
 public:
  enum class Kind : std::uint8_t { added, removed, changed };

  struct Added {
    std::string path;
    std::string value;
    bool operator==(const Added&) const = default;
  };
  struct Removed {
    std::string path;
    std::string value;
    bool operator==(const Removed&) const = default;
  };
  struct Changed {
    std::string path;
    std::string old;
    std::string new_;
    bool operator==(const Changed&) const = default;
  };

  using Value = std::variant<Added, Removed, Changed>;

  JSONChange(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  static JSONChange added(std::string path, std::string value) {
    return JSONChange(Added{std::move(path), std::move(value)});
  }
  static JSONChange removed(std::string path, std::string value) {
    return JSONChange(Removed{std::move(path), std::move(value)});
  }
  static JSONChange changed(std::string path, std::string old, std::string new_) {
    return JSONChange(Changed{std::move(path), std::move(old), std::move(new_)});
  }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  [[nodiscard]] const Value& value() const noexcept { return value_; }
  [[nodiscard]] const std::string& path() const noexcept;
  template <class Case>
  [[nodiscard]] const Case* as() const noexcept {
    return std::get_if<Case>(&value_);
  }

  bool operator==(const JSONChange&) const = default;

 private:
  Value value_;
};

class TextDiff {
 public:
  TextDiff() = delete;

  // Unchanged lines kept visible next to a fold.
  static constexpr std::size_t contextLines = 2;
  // The longest run of unchanged lines that is never folded.
  static constexpr std::size_t foldThreshold = 5;

  // One step of an edit script turning the older sequence into the newer one.
  enum class Edit : std::uint8_t { keep, delete_, insert };

  struct Script {
    std::vector<Edit> edits;
    bool complete = false;
  };

  struct Summary {
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t changed = 0;
    bool operator==(const Summary&) const = default;
  };

  // The line comparison of an older and a newer text, folded.
  static std::vector<LineChange> lines(std::string_view older, std::string_view newer);

  // A line comparison and whether its search ended within its budget. Past the budget the
  // lines still unmatched in the middle are given as removed and added (paired into changed
  // lines): every line is accounted for, but the changes are coarser than they could be.
  struct LineComparison {
    std::vector<LineChange> changes;
    bool complete = true;
  };
  static LineComparison lineComparison(std::string_view older, std::string_view newer);
  static Summary summary(std::span<const LineChange> changes);

  // The lines of a text, as views into it: cut at line feeds, a carriage return before a line
  // feed dropped, no empty last line after a final line feed.
  static std::vector<std::string_view> split(std::string_view text);

  // An edit script between two integer sequences, searched in passes of at most `cap`
  // differences until `budget` differences are spent; past the budget the rest of the middle is
  // deleted and inserted and `complete` is false.
  static Script script(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t cap,
                       std::size_t budget);

  static std::vector<LineChange> unfolded(std::span<const std::string_view> older,
                                          std::span<const std::string_view> newer);
  // The same, telling in `complete` whether the search stayed within its budget.
  static std::vector<LineChange> unfolded(std::span<const std::string_view> older,
                                          std::span<const std::string_view> newer, bool& complete);
  static std::vector<LineChange> fold(std::vector<LineChange> changes);

  // The bytes a JSON comparison may build: the changes' paths and rendered values and the
  // changes themselves. Two documents of 262,144 bytes each with a difference at every value
  // fit easily; documents whose long paths would repeat with every change do not.
  static constexpr std::size_t jsonBudget = 32 * 1024 * 1024;

  // What a JSON comparison found. When the budget stopped it, `complete` is false and
  // `changes` holds the changes met before the first one that would have passed the budget.
  struct JSONComparison {
    std::vector<JSONChange> changes;
    bool complete = true;
    // What the changes held (paths, values and the changes themselves), in bytes.
    std::size_t bytes = 0;
  };

  // The value-by-value comparison of two JSON documents, or nothing when either text is not
  // JSON; within `jsonBudget`, the changes found before it ran out.
  static std::optional<std::vector<JSONChange>> json(std::string_view older, std::string_view newer);
  static std::optional<JSONComparison> jsonComparison(std::string_view older, std::string_view newer,
                                                      std::size_t budget = jsonBudget);

 private:
  struct Pass {
    std::vector<Edit> edits;
    std::size_t dx = 0;
    std::size_t dy = 0;
    std::size_t cost = 0;
  };
  // The furthest-reach row and the trace of one script, reused by its passes.
  struct Workspace {
    std::vector<std::int32_t> v;
    std::vector<std::int32_t> trace;
  };
  static std::optional<Pass> search(std::span<const std::int32_t> a, std::size_t x0, std::size_t aEnd,
                                    std::span<const std::int32_t> b, std::size_t y0, std::size_t bEnd, std::size_t cap,
                                    Workspace& work);
  static LineChange pair(std::string_view older, std::string_view newer);

  struct JSONWalk;
  // False once the budget is spent. `path` is the place of the two values; it is extended and
  // restored on the way down, so that no level copies it.
  static bool compare(const JSONValue& older, const JSONValue& newer, std::string& path, JSONWalk& walk,
                      std::size_t depth);
  static std::string render(const JSONValue& value);
  static bool isIdentifier(std::string_view key);
};

// For test output.
void PrintTo(const LineChange& change, std::ostream* out);
void PrintTo(const JSONChange& change, std::ostream* out);

}  // namespace morvelt::transform
