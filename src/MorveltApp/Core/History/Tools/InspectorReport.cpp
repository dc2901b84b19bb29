/*
 * Finds unusual characters in a text and builds a display where many of them appear as visible
 * marks. of() starts the fix checks on other threads, runs the findings pass and shown() on its
 * own, and then collects the checks. The report's marks and labels run parallel to its findings,
 * index by index. shown() walks the text once by byte position while it keeps a UTF-16 offset for
 * the marks. summary() reads the findings and counts, so it needs a report that of() has filled.
 */
#include "MorveltApp/Core/History/Tools/InspectorReport.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <unordered_map>
#include <utility>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

using transform::InspectorFinding;
using transform::TextInspector;
using Kind = InspectorFinding::Kind;

// The short tags of the invisible and line-breaking scalars.
constexpr std::pair<char32_t, const char*> tags[] = {
    {0x200B, "ZWSP"}, {0x200C, "ZWNJ"}, {0x200D, "ZWJ"}, {0x2060, "WJ"},  {0xFEFF, "BOM"},
    {0x00AD, "SHY"},  {0x200E, "LRM"},  {0x200F, "RLM"}, {0x202A, "LRE"}, {0x202B, "RLE"},
    {0x202C, "PDF"},  {0x202D, "LRO"},  {0x202E, "RLO"}, {0x2066, "LRI"}, {0x2067, "RLI"},
    {0x2068, "FSI"},  {0x2069, "PDI"},  {0x2028, "LS"},  {0x2029, "PS"},  {0x0085, "NEL"},
};

// Names of the control characters Unicode gives no name.
constexpr std::pair<char32_t, const char*> controlNames[] = {
    {0x0009, "CHARACTER TABULATION"},
    {0x000A, "LINE FEED"},
    {0x000D, "CARRIAGE RETURN"},
    {0x0085, "NEXT LINE"},
};

// Scalars walked between two looks at the cancel flag.
constexpr std::size_t cancelStride = 4096;

std::string codePoint(char32_t scalar) {
  // Pads to four hex digits and grows beyond that: U+00AD, U+1F600. Even eight digits fit the
  // buffer.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(scalar));
  return buffer;
}

std::optional<std::string> icuName(char32_t scalar, UCharNameChoice choice) {
  char buffer[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_charName(static_cast<UChar32>(scalar), choice, buffer, sizeof buffer, &status);
  // ICU reports a scalar without a name by length 0 and not by an error, so both are tested.
  if (U_FAILURE(status) || length <= 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool isCancelled(const std::atomic<bool>* cancelled) { return cancelled != nullptr && cancelled->load(); }

}  // namespace

std::string InspectorReport::tag(char32_t scalar) {
  std::string out = "⟦";
  // U+200B has a short tag and gives "⟦ZWSP⟧"; a scalar outside the table, such as U+00A0, gives
  // "⟦U+00A0⟧".
  const auto* found = std::find_if(std::begin(tags), std::end(tags), [&](const auto& t) { return t.first == scalar; });
  if (found != std::end(tags)) {
    out += found->second;
  } else {
    out += codePoint(scalar);
  }
  return out + "⟧";
}

std::string InspectorReport::describe(char32_t scalar) {
  std::optional<std::string> name = icuName(scalar, U_UNICODE_CHAR_NAME);
  // The alias and then the local table are tried only while no name is found; if none has one, the
  // code point stands alone. U+200B gives "U+200B ZERO WIDTH SPACE".
  if (!name) name = icuName(scalar, U_CHAR_NAME_ALIAS);
  if (!name) {
    for (const auto& [control, controlName] : controlNames) {
      if (control == scalar) name = controlName;
    }
  }
  return name ? codePoint(scalar) + " " + *name : codePoint(scalar);
}

InspectorReport InspectorReport::of(std::string text) {
  const std::atomic<bool> never{false};
  return *of(std::move(text), never);
}

std::optional<InspectorReport> InspectorReport::of(std::string text, const std::atomic<bool>& cancelled) {
  if (cancelled.load()) return std::nullopt;
  // The five fix checks run beside the findings pass; each reads only the text.
  std::array<std::future<bool>, singles.size()> checks;
  for (std::size_t i = 0; i < singles.size(); ++i) {
    // The fix is copied at capture because `i` moves on before the task may run. The text and the
    // flag are captured by reference, so the text must not be moved or changed until the futures
    // are collected. A future from std::async waits in its destructor, so an exception in between
    // cannot leave a task reading a dead text.
    checks[i] = std::async(std::launch::async, [fix = singles[i], &text, &cancelled] {
      return !cancelled.load() && TextInspector::changes(fix, text, &cancelled);
    });
  }

  InspectorReport report;
  report.findings = TextInspector::findings(text, &cancelled);
  auto shown = InspectorReport::shown(text, report.findings, &cancelled);
  if (shown) {
    report.display = std::move(shown->display);
    report.marks = std::move(shown->marks);
    std::unordered_map<char32_t, std::string> described;
    report.labels.reserve(report.findings.size());
    for (const auto& finding : report.findings) {
      std::string label;
      for (const char32_t scalar : finding.scalars) {
        // Each distinct scalar is described once and reused, which spares repeated name lookups in
        // a text with thousands of the same character.
        auto [it, fresh] = described.try_emplace(scalar);
        if (fresh) it->second = describe(scalar);
        if (!label.empty()) label += ", ";
        label += it->second;
      }
      report.labels.push_back(std::move(label));
    }
  }
  std::array<bool, singles.size()> changes{};
  // The checks are collected even when shown() gave up, and before the text is moved into the
  // report below.
  for (std::size_t i = 0; i < singles.size(); ++i) changes[i] = checks[i].get();
  if (!shown || cancelled.load()) return std::nullopt;

  report.counts = TextInspector::counts(report.findings);
  for (std::size_t i = 0; i < singles.size(); ++i) {
    if (changes[i]) report.changing.insert(singles[i]);
  }
  // Fix::all has no check of its own: it counts as changing as soon as one single fix does.
  if (!report.changing.empty()) report.changing.insert(Fix::all);
  report.text = std::move(text);
  return report;
}

std::optional<InspectorReport::Shown> InspectorReport::shown(std::string_view text,
                                                             const std::vector<InspectorFinding>& findings,
                                                             const std::atomic<bool>* cancelled) {
  // The findings by group, each list in text order (the findings come sorted by their start).
  std::vector<std::size_t> points;
  std::vector<std::size_t> lineEndings;
  std::vector<std::size_t> spanStarts;
  std::vector<std::pair<std::size_t, std::size_t>> spanEnds;  // (end, finding)
  for (std::size_t i = 0; i < findings.size(); ++i) {
    switch (findings[i].kind) {
      case Kind::unusualSpace:
      case Kind::invisible: points.push_back(i); break;
      case Kind::lineEnding: lineEndings.push_back(i); break;
      case Kind::mixedScript:
      case Kind::decomposed:
        spanStarts.push_back(i);
        // Ends need their own sorted list, because spans may end in another order than they start:
        // 0 to 5 and 1 to 3 start in that order and end in reverse. The index leads back to the
        // finding.
        spanEnds.emplace_back(findings[i].range.upperBound, i);
        break;
    }
  }
  std::stable_sort(spanEnds.begin(), spanEnds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  Shown out;
  out.display.reserve(text.size() + text.size() / 8);
  // A finding that the walk never marks keeps this empty span, so the indexes still line up with
  // the findings.
  out.marks.assign(findings.size(), TextSpan{});
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> opened(findings.size(), none);
  std::size_t offset = 0;  // UTF-16 length of the display so far

  std::size_t nextPoint = 0;
  std::size_t nextLine = 0;
  std::size_t nextStart = 0;
  std::size_t nextEnd = 0;
  // The last finding of a group that starts at `pos` (later ones win), skipping those before.
  auto startingAt = [&](const std::vector<std::size_t>& group, std::size_t& next,
                        std::size_t pos) -> std::optional<std::size_t> {
    while (next < group.size() && findings[group[next]].range.lowerBound < pos) ++next;
    // When several findings of a group share a start, the earlier ones are passed over and keep
    // their empty marks.
    std::optional<std::size_t> found;
    while (next < group.size() && findings[group[next]].range.lowerBound == pos) found = group[next++];
    return found;
  };
  // Closes the spans that end at or before `pos`. It has to run before anything is written for
  // `pos`, or the mark would take in the next character.
  auto settle = [&](std::size_t pos) {
    while (nextEnd < spanEnds.size() && spanEnds[nextEnd].first <= pos) {
      const auto [end, finding] = spanEnds[nextEnd++];
      if (end != pos) continue;  // it ended inside a replaced line ending: no mark
      // A span whose start fell inside a replaced line ending was never opened and gets an empty
      // mark at its end.
      const std::size_t from = opened[finding] == none ? offset : opened[finding];
      out.marks[finding] = TextSpan{from, offset - from};
    }
  };
  auto put = [&](std::string_view mark) {
    out.display.append(mark);
    const std::size_t units = unicode::utf16Length(mark);
    offset += units;
    return units;
  };

  std::size_t walked = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (++walked % cancelStride == 0 && isCancelled(cancelled)) return std::nullopt;
    settle(pos);
    // Starts the walk has jumped over are consumed here without being opened; otherwise they would
    // block the spans after them.
    while (nextStart < spanStarts.size() && findings[spanStarts[nextStart]].range.lowerBound <= pos) {
      const std::size_t finding = spanStarts[nextStart++];
      if (findings[finding].range.lowerBound == pos) opened[finding] = offset;
    }
    // A line ending is tried first and ends the round, so it wins over a point finding at the same
    // place. CR LF becomes "⏎" and a line feed, with only the "⏎" in the mark; U+2028 becomes
    // "⟦LS⟧" and a line feed, with a mark of 4 units.
    if (const auto line = startingAt(lineEndings, nextLine, pos)) {
      const auto& finding = findings[*line];
      const char32_t first = finding.scalars.empty() ? U'\r' : finding.scalars.front();
      const std::size_t at = offset;
      const std::size_t units = put(first == U'\r' ? std::string("⏎") : tag(first));
      out.marks[*line] = TextSpan{at, units};
      put("\n");
      // Moves at least one byte on, so an empty range cannot stall the loop.
      pos = std::max(finding.range.upperBound, pos + 1);
      continue;
    }
    std::size_t next = pos;
    const char32_t scalar = unicode::decodeNext(text, next);
    if (const auto point = startingAt(points, nextPoint, pos)) {
      const std::size_t at = offset;
      // An unusual space becomes a "·" of one unit, an invisible character its tag, such as
      // "⟦ZWSP⟧" with 6 units. The tag reads the first scalar, so an invisible finding must carry
      // at least one.
      const std::size_t units =
          put(findings[*point].kind == Kind::unusualSpace ? std::string("·") : tag(findings[*point].scalars.front()));
      out.marks[*point] = TextSpan{at, units};
    } else {
      unicode::appendUtf8(out.display, scalar);
      // Scalars from U+10000 up take a surrogate pair, hence two units.
      offset += scalar >= 0x10000 ? 2 : 1;
    }
    pos = next;
  }
  // The loop ends before it visits the text's end, so spans that reach it are closed here.
  settle(text.size());
  return out;
}

std::string InspectorReport::summary() const {
  auto count = [&](Kind kind) -> long long {
    const auto it = counts.find(kind);
    return it == counts.end() ? 0 : static_cast<long long>(it->second);
  };
  long long unusualBreaks = 0;
  for (const auto& finding : findings) {
    // Line-ending findings are split by their first scalar: of 5 with 2 starting with U+2028, 2
    // are unusual breaks and 3 carriage returns. One without scalars counts as a carriage return,
    // as shown() treats it.
    if (finding.kind == Kind::lineEnding && !finding.scalars.empty() && finding.scalars.front() != U'\r') {
      ++unusualBreaks;
    }
  }
  const long long carriageReturns = count(Kind::lineEnding) - unusualBreaks;
  // In the order of the kinds; each phrase only for a count above 0.
  std::vector<std::string> phrases;
  if (const auto n = count(Kind::mixedScript); n > 0) {
    phrases.push_back(l10n::localizedCount(textDomain, "%lld lookalike letter from another script",
                                           "%lld lookalike letters from another script", n));
  }
  if (const auto n = count(Kind::unusualSpace); n > 0) {
    phrases.push_back(l10n::localizedCount(textDomain, "%lld unusual space", "%lld unusual spaces", n));
  }
  if (const auto n = count(Kind::invisible); n > 0) {
    phrases.push_back(l10n::localizedCount(textDomain, "%lld invisible character", "%lld invisible characters", n));
  }
  if (carriageReturns > 0) {
    phrases.push_back(
        l10n::localizedCount(textDomain, "%lld carriage return", "%lld carriage returns", carriageReturns));
  }
  if (unusualBreaks > 0) {
    phrases.push_back(
        l10n::localizedCount(textDomain, "%lld unusual line break", "%lld unusual line breaks", unusualBreaks));
  }
  if (const auto n = count(Kind::decomposed); n > 0) {
    phrases.push_back(l10n::localizedCount(textDomain, "%lld decomposed character", "%lld decomposed characters", n));
  }
  if (phrases.empty()) return l10n::localized(textDomain, "Nothing suspicious");
  std::string out;
  for (const auto& p : phrases) {
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

}  // namespace morvelt::app
