/*
 * Compares two texts line by line, or two JSON documents value by value, and lists the changes.
 * For lines, `split` cuts the texts, `unfolded` numbers the lines and has `script` align them,
 * `pair` marks the differing characters of replaced lines with the same `script`, and `fold`
 * shortens long unchanged runs. `script` trims the common ends and calls `search` in passes until
 * it is done or the budget is spent. For JSON, `compare` walks both values together and gathers
 * changes in a `JSONWalk` up to a budget of bytes. A spent budget still gives a result, with
 * `complete` set to false.
 */
#include "TextTransform/TextDiff.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "Platform/Base/Unicode.h"
#include "TextTransform/JSONValue.h"

namespace morvelt::transform {
namespace {

using Edit = TextDiff::Edit;

// Budgets of the two searches: lines in passes of 2048 up to 16,384 differences, characters up
// to 256, and no character comparison at all for lines longer than 2000 characters.
constexpr std::size_t kLineCap = 2048;
constexpr std::size_t kLineBudget = 16384;
constexpr std::size_t kCharacterCap = 256;
// Equal to the cap, so a pair of lines gets one full pass: if 256 differences do not reach the
// end, the budget is gone and the script is incomplete.
constexpr std::size_t kCharacterBudget = 256;
constexpr std::size_t kLongLine = 2000;
// Characters of several scalars are numbered above every scalar value.
constexpr std::int32_t kClusterBase = 0x110000;

// A text compared and hashed by its exact bytes, never by canonical equivalence: two lines (or
// characters) are the same only when their bytes are equal. std::string_view already compares
// and hashes that way; the alias names the intent at each table.
using Exact = std::string_view;

// An empty line gets no range at all rather than an empty one.
std::vector<CharacterRange> wholeLine(std::size_t characters) {
  if (characters == 0) return {};
  return {CharacterRange{0, characters}};
}

// Positions must arrive in ascending order, as only the last range can grow: 3, 4 and 7 give [3,5)
// and [7,8).
void mark(std::vector<CharacterRange>& marks, std::size_t position) {
  if (!marks.empty() && marks.back().upperBound == position) {
    marks.back().upperBound = position + 1;
  } else {
    marks.push_back(CharacterRange{position, position + 1});
  }
}

}  // namespace

// Each kind of change carries a path, so one generic visitor serves them all. The reference points
// into this change and lasts no longer than it does.
const std::string& JSONChange::path() const noexcept {
  return std::visit([](const auto& c) -> const std::string& { return c.path; }, value_);
}

// MARK: splitting and summary

std::vector<std::string_view> TextDiff::split(std::string_view text) {
  // The pieces are views into `text`, which the caller must keep alive while it uses them.
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      out.push_back(text.substr(start));
      break;
    }
    std::string_view piece = text.substr(start, feed - start);
    // Only a carriage return right before a line feed is dropped, so "a\r\nb" and "a\nb" split
    // alike, while a return at the very end of the text stays part of its line.
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    out.push_back(piece);
    start = feed + 1;
  }
  // A line feed ends a line and does not start another: "a\n" is one line, and "a\n\n" is "a" and
  // an empty line. The loop pushes a piece before it breaks, so `back` has something to look at.
  if (out.back().empty()) out.pop_back();
  return out;
}

// Folded entries stand for unchanged lines, so the counts are the same before and after `fold`.
TextDiff::Summary TextDiff::summary(std::span<const LineChange> changes) {
  Summary s;
  for (const auto& c : changes) {
    switch (c.kind()) {
      case LineChange::Kind::added: ++s.added; break;
      case LineChange::Kind::removed: ++s.removed; break;
      case LineChange::Kind::changed: ++s.changed; break;
      case LineChange::Kind::same:
      case LineChange::Kind::folded: break;
    }
  }
  return s;
}

// MARK: edit scripts

std::optional<TextDiff::Pass> TextDiff::search(std::span<const std::int32_t> a, std::size_t x0, std::size_t aEnd,
                                               std::span<const std::int32_t> b, std::size_t y0, std::size_t bEnd,
                                               std::size_t cap, Workspace& work) {
  // Greedy forward search of Myers' O(ND) algorithm, with a cap on differences and every row of
  // furthest reaches kept for backtracking. Diagonal k = x - y.
  const auto n = static_cast<std::int64_t>(aEnd - x0);
  const auto m = static_cast<std::int64_t>(bEnd - y0);
  // n + m differences are enough for any two inputs (delete everything, insert everything), so a
  // larger cap would only waste memory.
  const std::int64_t D = std::min<std::int64_t>(static_cast<std::int64_t>(cap), n + m);
  work.v.assign(static_cast<std::size_t>(2 * D + 3), 0);
  // Row d holds diagonals -d, -d + 2, ..., d at indices (k + d) / 2, after the rows before it;
  // every slot is written before it is read, so the buffer needs no clearing between passes.
  const auto traceSize = static_cast<std::size_t>((D + 1) * (D + 2) / 2);
  // The buffer grows but does not shrink, so later passes over the same workspace can reuse it.
  if (work.trace.size() < traceSize) work.trace.resize(traceSize);
  std::int32_t* const vk = work.v.data() + (D + 1);  // vk[k] is V[k], k from -D - 1 to D + 1
  std::int32_t* const trace = work.trace.data();
  const std::int32_t* const pa = a.data() + x0;
  const std::int32_t* const pb = b.data() + y0;

  // Row d starts after the 1 + 2 + ... + d slots of the rows before it. For d = 2 and k = 0 the
  // index is 3 + 1 = 4, the middle of the third row.
  auto rowAt = [trace](std::int64_t d, std::int64_t k) {
    return trace[static_cast<std::size_t>(d * (d + 1) / 2 + (k + d) / 2)];
  };
  // Rebuilds the edits from the end point back to the start, one row per difference, and reverses
  // them at the end. The reserved size is x + y + 1, as y = x - k.
  auto backtrack = [&](std::int64_t d, std::int64_t k, std::int64_t x) {
    std::vector<Edit> reversed;
    reversed.reserve(static_cast<std::size_t>(x + (x - k) + 1));
    for (; d > 0; --d) {
      // Must make the same choice as the forward loop, ties included (a tie goes to the deletion),
      // or the path would run through a point the search did not come from.
      const bool down = k == -d || (k != d && rowAt(d - 1, k - 1) < rowAt(d - 1, k + 1));
      const std::int64_t prevK = down ? k + 1 : k - 1;
      const std::int64_t prevX = rowAt(d - 1, prevK);
      // The equal elements passed after this row's edit. An insertion leaves x where it was, while
      // a deletion has already used one step of x, hence the extra 1.
      const std::int64_t keeps = down ? x - prevX : x - prevX - 1;
      // The keeps follow the edit in the text, so in the reversed list they go in first.
      reversed.insert(reversed.end(), static_cast<std::size_t>(keeps), Edit::keep);
      reversed.push_back(down ? Edit::insert : Edit::delete_);
      k = prevK;
      x = prevX;
    }
    // Row 0 holds the run of equal elements before the first difference.
    reversed.insert(reversed.end(), static_cast<std::size_t>(rowAt(0, 0)), Edit::keep);
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
  };

  std::int32_t* slot = trace;
  for (std::int64_t d = 0; d <= D; ++d) {
    // After d differences k has the parity of d, so a row writes every other diagonal. The
    // neighbours k - 1 and k + 1 therefore still hold the previous row's reaches, although all
    // rows share one array.
    for (std::int64_t k = -d; k <= d; k += 2) {
      // At d = 0 this reads V[1], still 0: the search starts at x = 0.
      std::int64_t x = (k == -d || (k != d && vk[k - 1] < vk[k + 1])) ? vk[k + 1] : vk[k - 1] + 1;
      std::int64_t y = x - k;
      // A step may leave the grid, with x at n + 1 or y at m + 1; the bounds are tested first, so
      // such a point reads no element.
      while (x < n && y < m && pa[x] == pb[y]) {
        ++x;
        ++y;
      }
      vk[k] = static_cast<std::int32_t>(x);
      *slot++ = static_cast<std::int32_t>(x);
      if (x >= n && y >= m) {
        return Pass{backtrack(d, k, x), static_cast<std::size_t>(n), static_cast<std::size_t>(m),
                    static_cast<std::size_t>(d)};
      }
    }
  }

  // The cap was reached: go as far as the furthest point inside the grid.
  std::optional<std::int64_t> bestK;
  std::int64_t bestSum = -1;
  for (std::int64_t k = -D; k <= D; k += 2) {
    const std::int64_t x = vk[k];
    const std::int64_t y = x - k;
    // Reaches outside the grid are stored like the others, but a pass must not end on one: its
    // edits would use up elements that do not exist.
    if (x > n || y < 0 || y > m) continue;
    // x + y is the number of elements consumed from both sides, so the next pass starts with the
    // least left to do. On a tie the lowest diagonal stays.
    if (x + y > bestSum) {
      bestSum = x + y;
      bestK = k;
    }
  }
  if (!bestK) return std::nullopt;
  const std::int64_t x = vk[*bestK];
  // The pass covers x elements of `a` and x - k of `b`; `script` starts the next one from there.
  return Pass{backtrack(D, *bestK, x), static_cast<std::size_t>(x), static_cast<std::size_t>(x - *bestK),
              static_cast<std::size_t>(D)};
}

TextDiff::Script TextDiff::script(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t cap,
                                  std::size_t budget) {
  Script out;
  std::size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  // The suffix stops where the prefix ended, so no element is kept twice: for "aa" against "a" the
  // prefix takes 1, the suffix 0, and one deletion remains.
  std::size_t s = 0;
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;

  out.edits.reserve(std::max(a.size(), b.size()) + 16);
  out.edits.insert(out.edits.end(), p, Edit::keep);
  std::size_t x = p;
  std::size_t y = p;
  std::size_t spent = 0;
  const std::size_t aEnd = a.size() - s;
  const std::size_t bEnd = b.size() - s;
  bool complete = true;
  Workspace work;
  // The passes join into one script. Each is the shortest way to its own end point, but the chain
  // of several need not be the shortest overall.
  while (x < aEnd || y < bEnd) {
    if (spent >= budget) {
      complete = false;
      break;
    }
    // The last pass gets only what is left of the budget, so the total cost cannot exceed it.
    auto pass = search(a, x, aEnd, b, y, bEnd, std::min(budget - spent, cap), work);
    // A pass that moves nowhere would repeat for ever, so it ends the search like a spent budget.
    if (!pass || pass->dx + pass->dy < 1) {
      complete = false;
      break;
    }
    out.edits.insert(out.edits.end(), pass->edits.begin(), pass->edits.end());
    x += pass->dx;
    y += pass->dy;
    spent += pass->cost;
  }
  // The unsearched middle becomes all deletions and then all insertions. The script still accounts
  // for every element of both sides, which callers rely on when they step through their inputs by
  // it.
  if (!complete) {
    out.edits.insert(out.edits.end(), aEnd - x, Edit::delete_);
    out.edits.insert(out.edits.end(), bEnd - y, Edit::insert);
  }
  out.edits.insert(out.edits.end(), s, Edit::keep);
  out.complete = complete;
  return out;
}

// MARK: line comparison

LineChange TextDiff::pair(std::string_view older, std::string_view newer) {
  const auto oldCharacters = unicode::graphemes(older);
  const auto newCharacters = unicode::graphemes(newer);
  // The fallback when characters are not compared, or not to the end: both lines are marked from
  // start to finish.
  auto whole = [&] {
    return LineChange::changed(std::string(older), std::string(newer), wholeLine(oldCharacters.size()),
                               wholeLine(newCharacters.size()));
  };
  if (oldCharacters.size() > kLongLine || newCharacters.size() > kLongLine) return whole();

  // One table serves both lines, so a cluster found in each gets the same number. Its keys are
  // views into `older` and `newer`, which outlast it.
  std::unordered_map<Exact, std::int32_t> clusters;
  auto number = [&](const std::vector<std::string_view>& characters) {
    std::vector<std::int32_t> out;
    out.reserve(characters.size());
    for (std::string_view c : characters) {
      std::size_t pos = 0;
      const char32_t first = unicode::decodeNext(c, pos);
      // A character of one scalar is its own number, so "e" is 101. Clusters count up from
      // `kClusterBase`, above the last scalar value 0x10FFFF, so the two sorts cannot collide.
      if (pos == c.size()) {
        out.push_back(static_cast<std::int32_t>(first));
      } else {
        auto [it, inserted] = clusters.try_emplace(c, kClusterBase + static_cast<std::int32_t>(clusters.size()));
        out.push_back(it->second);
      }
    }
    return out;
  };
  const auto a = number(oldCharacters);
  const auto b = number(newCharacters);
  const auto s = script(a, b, kCharacterCap, kCharacterBudget);
  if (!s.complete) return whole();

  std::vector<CharacterRange> oldMarks;
  std::vector<CharacterRange> newMarks;
  // Character positions in the old and the new line; a keep advances both. For "cat" and "cart"
  // the script is keep, keep, insert, keep, which marks [2,3) in the new line and nothing in the
  // old.
  std::size_t x = 0;
  std::size_t y = 0;
  for (Edit e : s.edits) {
    switch (e) {
      case Edit::keep:
        ++x;
        ++y;
        break;
      case Edit::delete_: mark(oldMarks, x++); break;
      case Edit::insert: mark(newMarks, y++); break;
    }
  }
  return LineChange::changed(std::string(older), std::string(newer), std::move(oldMarks), std::move(newMarks));
}

std::vector<LineChange> TextDiff::unfolded(std::span<const std::string_view> older,
                                           std::span<const std::string_view> newer) {
  bool complete = true;
  return unfolded(older, newer, complete);
}

std::vector<LineChange> TextDiff::unfolded(std::span<const std::string_view> older,
                                           std::span<const std::string_view> newer, bool& complete) {
  // Shared by both sides, so equal lines get equal numbers and the search compares integers
  // instead of text.
  std::unordered_map<Exact, std::int32_t> numbers;
  numbers.reserve(older.size() + newer.size());
  auto number = [&](std::span<const std::string_view> lines) {
    std::vector<std::int32_t> out;
    out.reserve(lines.size());
    for (std::string_view line : lines) {
      // The size is read before the insertion, so new lines are numbered 0, 1, 2 and so on, and a
      // known line keeps its number.
      auto [it, inserted] = numbers.try_emplace(line, static_cast<std::int32_t>(numbers.size()));
      out.push_back(it->second);
    }
    return out;
  };
  const auto a = number(older);
  const auto b = number(newer);
  const auto s = script(a, b, kLineCap, kLineBudget);
  complete = s.complete;

  std::vector<LineChange> out;
  out.reserve(s.edits.size());
  std::vector<std::string_view> removed;
  std::vector<std::string_view> added;
  // Closes a block of differences. The first removed line is paired with the first added one, and
  // so on by position, not by likeness; three removed and one added give one changed line and two
  // removed.
  auto flush = [&] {
    const std::size_t pairs = std::min(removed.size(), added.size());
    for (std::size_t k = 0; k < pairs; ++k) out.push_back(pair(removed[k], added[k]));
    for (std::size_t k = pairs; k < removed.size(); ++k) out.push_back(LineChange::removed(std::string(removed[k])));
    for (std::size_t k = pairs; k < added.size(); ++k) out.push_back(LineChange::added(std::string(added[k])));
    removed.clear();
    added.clear();
  };
  std::size_t x = 0;
  std::size_t y = 0;
  for (Edit e : s.edits) {
    switch (e) {
      case Edit::keep:
        // The block has to be written before the unchanged line that ends it, or the changes would
        // come out of order.
        flush();
        out.push_back(LineChange::same(std::string(older[x])));
        ++x;
        ++y;
        break;
      case Edit::delete_: removed.push_back(older[x++]); break;
      case Edit::insert: added.push_back(newer[y++]); break;
    }
  }
  // Differences at the end of the text have no unchanged line after them to trigger this.
  flush();
  return out;
}

std::vector<LineChange> TextDiff::fold(std::vector<LineChange> changes) {
  std::vector<LineChange> out;
  out.reserve(changes.size());
  const std::size_t total = changes.size();
  std::size_t i = 0;
  while (i < total) {
    if (changes[i].kind() != LineChange::Kind::same) {
      out.push_back(std::move(changes[i++]));
      continue;
    }
    // `end` runs to the first entry after this stretch of unchanged lines.
    std::size_t end = i;
    while (end < total && changes[end].kind() == LineChange::Kind::same) ++end;
    const std::size_t run = end - i;
    if (run <= foldThreshold) {
      for (std::size_t k = i; k < end; ++k) out.push_back(std::move(changes[k]));
    } else {
      // Context is kept only next to a change, so a run at the start of the text has no lead and
      // one at its end no trail. If nothing changed at all, a long enough text becomes a single
      // folded entry.
      const std::size_t lead = i == 0 ? 0 : contextLines;
      const std::size_t trail = end == total ? 0 : contextLines;
      for (std::size_t k = i; k < i + lead; ++k) out.push_back(std::move(changes[k]));
      // `foldThreshold` must be at least twice `contextLines`, so that this unsigned count stays
      // above zero.
      out.push_back(LineChange::folded(run - lead - trail));
      for (std::size_t k = end - trail; k < end; ++k) out.push_back(std::move(changes[k]));
    }
    i = end;
  }
  return out;
}

std::vector<LineChange> TextDiff::lines(std::string_view older, std::string_view newer) {
  return lineComparison(older, newer).changes;
}

// `a` and `b` hold views into the arguments, while the changes are made from string copies.
// `unfolded` reports through its last parameter whether the alignment was searched to the end.
TextDiff::LineComparison TextDiff::lineComparison(std::string_view older, std::string_view newer) {
  const auto a = split(older);
  const auto b = split(newer);
  LineComparison out;
  out.changes = fold(unfolded(a, b, out.complete));
  return out;
}

// MARK: JSON comparison

std::string TextDiff::render(const JSONValue& value) {
  JSONWriteOptions options;
  // Sorted keys make the text independent of the order in which an object's members were written.
  options.sortedKeys = true;
  options.escapeSlashes = false;
  // A value the writer refuses is shown by its description, so each change has some text.
  if (auto text = value.write(options)) return std::move(*text);
  return value.description();
}

// Decides whether a key may stand bare in a path. "a1" and "_x" may; "1a", "a-b" and the empty key
// may not.
bool TextDiff::isIdentifier(std::string_view key) {
  if (key.empty()) return false;
  bool first = true;
  bool ok = true;
  unicode::forEachGrapheme(key, [&](std::string_view c) {
    const bool letter = unicode::isLetter(c) || c == "_";
    const bool digit = c.size() == 1 && c[0] >= '0' && c[0] <= '9';
    // Holds the verdict on the latest character alone, so the walk has to end at the first
    // refusal; the returned value asks for that.
    ok = first ? letter : (letter || digit);
    first = false;
    return ok;
  });
  return ok;
}

// What the recursion of `compare` shares: the changes so far, their size and the limit.
struct TextDiff::JSONWalk {
  JSONComparison result;
  std::size_t budget = 0;

  // Keeps a change while the budget allows it; false (and the change dropped) once it does not.
  bool add(JSONChange change) {
    // A measure of size rather than exact memory: the change object itself plus the lengths of its
    // texts.
    std::size_t bytes = sizeof(JSONChange);
    std::visit([&](const auto& c) { bytes += c.path.size(); }, change.value());
    if (const auto* a = change.as<JSONChange::Added>()) bytes += a->value.size();
    if (const auto* r = change.as<JSONChange::Removed>()) bytes += r->value.size();
    if (const auto* c = change.as<JSONChange::Changed>()) bytes += c->old.size() + c->new_.size();
    if (result.bytes + bytes > budget) {
      result.complete = false;
      return false;
    }
    result.bytes += bytes;
    result.changes.push_back(std::move(change));
    return true;
  }
};

// Walks two values together and returns false once a change no longer fits the budget, which stops
// every level above as well. All levels share the one `path` string: each appends to it and cuts
// it back to the length it found.
bool TextDiff::compare(const JSONValue& older, const JSONValue& newer, std::string& path, JSONWalk& walk,
                       std::size_t depth) {
  // The parser refuses deeper documents; the guard keeps the recursion bounded for any caller.
  const bool tooDeep = depth >= JSONValue::maximumDepth;
  const std::size_t base = path.size();
  // Restores the path when a member or element is done.
  struct Restore {
    std::string& path;
    std::size_t size;
    ~Restore() { path.resize(size); }
  } restore{path, base};
  // Containers at the depth limit skip both branches and are compared as whole values at the end,
  // giving at most one change.
  if (!tooDeep && older.isObject() && newer.isObject()) {
    using Entry = std::pair<std::string_view, const JSONValue*>;
    // Both member lists are sorted by key so that one merge can walk them. The order of members in
    // the documents thus makes no difference. The entries point into the two values, which stay
    // unchanged meanwhile.
    auto sorted = [](const JSONValue::Object& members) {
      std::vector<Entry> out;
      out.reserve(members.size());
      for (const auto& [k, v] : members) out.emplace_back(k, &v);
      std::sort(out.begin(), out.end(), [](const Entry& x, const Entry& y) { return x.first < y.first; });
      return out;
    };
    const auto a = sorted(older.asObject());
    const auto b = sorted(newer.asObject());
    auto enter = [&](std::string_view key) {
      // Cuts off the sibling handled before; an added or removed member leaves its key in the
      // path.
      path.resize(base);
      // Under "user" the key "name" gives "user.name", while a key with a space goes in brackets.
      // At the root no dot comes first.
      if (isIdentifier(key)) {
        if (base > 0) path += '.';
        path.append(key);
      } else {
        path += '[';
        path += render(JSONValue::string(std::string(key)));
        path += ']';
      }
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
      bool going = true;
      // The smaller key cannot occur on the other side. With keys a, c against b, c, a is removed,
      // b is added and c is compared. The size test comes first, so `b[j]` is not read past the
      // end.
      if (j >= b.size() || (i < a.size() && a[i].first < b[j].first)) {
        enter(a[i].first);
        going = walk.add(JSONChange::removed(path, render(*a[i].second)));
        ++i;
      } else if (i >= a.size() || b[j].first < a[i].first) {
        enter(b[j].first);
        going = walk.add(JSONChange::added(path, render(*b[j].second)));
        ++j;
      } else {
        // A key repeated within one object counts once: the value type keeps the last one.
        enter(a[i].first);
        going = compare(*a[i].second, *b[j].second, path, walk, depth + 1);
        ++i;
        ++j;
      }
      if (!going) return false;
    }
    return true;
  }
  if (!tooDeep && older.isArray() && newer.isArray()) {
    const auto& a = older.asArray();
    const auto& b = newer.asArray();
    const std::size_t count = std::max(a.size(), b.size());
    // Elements are matched by index, not aligned: [1,2,3] against [2,3] reports 1 to 2 at [0], 2
    // to 3 at [1], and 3 removed at [2].
    for (std::size_t k = 0; k < count; ++k) {
      path.resize(base);
      path += '[';
      path += std::to_string(k);
      path += ']';
      bool going = true;
      if (k < a.size() && k < b.size()) {
        going = compare(a[k], b[k], path, walk, depth + 1);
      } else if (k < b.size()) {
        going = walk.add(JSONChange::added(path, render(b[k])));
      } else {
        going = walk.add(JSONChange::removed(path, render(a[k])));
      }
      if (!going) return false;
    }
    return true;
  }
  // Two containers of one kind were compared member by member above (unless too deep); here the
  // values are leaves or of different kinds, which the value type's equality decides.
  if (older == newer) return true;
  // The path is empty only when the two whole documents differ, and "$" stands for them. An empty
  // key is not an identifier, so it still leaves brackets in the path.
  return walk.add(JSONChange::changed(path.empty() ? "$" : path, render(older), render(newer)));
}

std::optional<TextDiff::JSONComparison> TextDiff::jsonComparison(std::string_view older, std::string_view newer,
                                                                 std::size_t budget) {
  auto a = JSONValue::parse(older);
  // No result means that one text is not JSON, as opposed to an empty list of changes, which means
  // that the documents are equal.
  if (!a) return std::nullopt;
  auto b = JSONValue::parse(newer);
  if (!b) return std::nullopt;
  JSONWalk walk;
  walk.budget = budget;
  std::string path;
  // The returned flag can be ignored: when the budget stops the walk, `add` has already cleared
  // `complete` in the result.
  compare(*a, *b, path, walk, 0);
  return std::move(walk.result);
}

// Drops the `complete` flag, so a caller that must know whether the list was cut short needs
// `jsonComparison`.
std::optional<std::vector<JSONChange>> TextDiff::json(std::string_view older, std::string_view newer) {
  auto comparison = jsonComparison(older, newer);
  if (!comparison) return std::nullopt;
  return std::move(comparison->changes);
}

// MARK: test output

void PrintTo(const LineChange& change, std::ostream* out) {
  // One overload for each kind of change; a new kind without one makes the visit fail to compile.
  struct Printer {
    std::ostream* out;
    void operator()(const LineChange::Same& c) const { *out << "same(" << c.line << ")"; }
    void operator()(const LineChange::Added& c) const { *out << "added(" << c.line << ")"; }
    void operator()(const LineChange::Removed& c) const { *out << "removed(" << c.line << ")"; }
    void operator()(const LineChange::Folded& c) const { *out << "folded(" << c.count << ")"; }
    // Ranges print half-open: "cat" to "cart" gives changed(cat -> cart, [], [[2,3)]).
    void operator()(const LineChange::Changed& c) const {
      auto marks = [&](const std::vector<CharacterRange>& rs) {
        *out << "[";
        for (const auto& r : rs) *out << "[" << r.lowerBound << "," << r.upperBound << ")";
        *out << "]";
      };
      *out << "changed(" << c.old << " -> " << c.new_ << ", ";
      marks(c.oldMarks);
      *out << ", ";
      marks(c.newMarks);
      *out << ")";
    }
  };
  std::visit(Printer{out}, change.value());
}

void PrintTo(const JSONChange& change, std::ostream* out) {
  struct Printer {
    std::ostream* out;
    void operator()(const JSONChange::Added& c) const { *out << "added(" << c.path << ", " << c.value << ")"; }
    void operator()(const JSONChange::Removed& c) const { *out << "removed(" << c.path << ", " << c.value << ")"; }
    void operator()(const JSONChange::Changed& c) const {
      *out << "changed(" << c.path << ", " << c.old << " -> " << c.new_ << ")";
    }
  };
  std::visit(Printer{out}, change.value());
}

}  // namespace morvelt::transform
