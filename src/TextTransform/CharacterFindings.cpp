/*
 * Scans UTF-8 text for characters that commonly cause trouble and rewrites the text without them.
 * Every findings call ends in collect, which walks single scalars when that is enough and whole
 * characters otherwise, and returns half-open byte ranges in text order. Apart from nfc, a single
 * fix runs in three steps: mayHave rules the kind out by a quick scan, collect finds the places,
 * and replacing rebuilds the text around them. Ranges hold only for the text that was scanned, so
 * the combined fix scans again after each step.
 */
#include "TextTransform/CharacterFindings.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "Platform/Base/Unicode.h"

namespace morvelt::transform {

using Kind = InspectorFinding::Kind;
using Range = InspectorFinding::Range;

// The wanted kinds as plain booleans, so that collect tests a field for each character instead of
// searching a set.
struct TextInspector::Flags {
  bool mixedScript = false;
  bool unusualSpace = false;
  bool invisible = false;
  bool lineEnding = false;
  bool decomposed = false;

  static Flags of(const std::set<Kind>& kinds) {
    Flags f;
    f.mixedScript = kinds.count(Kind::mixedScript) > 0;
    f.unusualSpace = kinds.count(Kind::unusualSpace) > 0;
    f.invisible = kinds.count(Kind::invisible) > 0;
    f.lineEnding = kinds.count(Kind::lineEnding) > 0;
    f.decomposed = kinds.count(Kind::decomposed) > 0;
    return f;
  }
  // The values are positional, one for each field in order. A field added without a value here
  // would stay false and its kind would be missing from a full scan.
  static Flags every() { return Flags{true, true, true, true, true}; }
};

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kVariationSelector16 = 0xFE0F;

// The 26 Cyrillic/Latin look-alike pairs, Cyrillic first.
constexpr std::array<std::pair<char32_t, char32_t>, 26> kLookAlikes = {{
    {0x0430, 0x0061}, {0x0410, 0x0041}, {0x0435, 0x0065}, {0x0415, 0x0045}, {0x043E, 0x006F}, {0x041E, 0x004F},
    {0x0440, 0x0070}, {0x0420, 0x0050}, {0x0441, 0x0063}, {0x0421, 0x0043}, {0x0445, 0x0078}, {0x0425, 0x0058},
    {0x0443, 0x0079}, {0x0456, 0x0069}, {0x0406, 0x0049}, {0x0457, 0x00EF}, {0x0407, 0x00CF}, {0x0458, 0x006A},
    {0x0408, 0x004A}, {0x0451, 0x00EB}, {0x0401, 0x00CB}, {0x0412, 0x0042}, {0x041A, 0x004B}, {0x041C, 0x004D},
    {0x041D, 0x0048}, {0x0422, 0x0054},
}};

// Character to look-alike character, both directions. Keys are single scalars: a character is
// looked up by its composed form, so a decomposed "ï" finds U+00EF.
const std::unordered_map<char32_t, char32_t>& confusables() {
  // Built once, on first use. Each pair is entered both ways, so U+0430 finds U+0061 and U+0061
  // finds U+0430. emplace keeps the earlier entry, so a scalar put into a second pair would keep
  // its first partner.
  static const auto map = [] {
    std::unordered_map<char32_t, char32_t> m;
    for (auto [cyrillic, latin] : kLookAlikes) {
      m.emplace(cyrillic, latin);
      m.emplace(latin, cyrillic);
    }
    return m;
  }();
  return map;
}

// The tab is left out because it counts only after something visible on its line, which collect
// has to track.
constexpr bool isUnusualSpace(char32_t s) noexcept {
  return s == 0x00A0 || s == 0x202F || s == 0x2007 || s == 0x2009 || s == 0x200A || s == 0x3000;
}

// The breaks other than CR and LF. CR is tested apart, since it may pair with LF, and a lone LF is
// the form the fix writes.
constexpr bool isUnicodeBreak(char32_t s) noexcept { return s == 0x2028 || s == 0x2029 || s == 0x0085; }

// Covers the soft hyphen, zero width characters, direction marks and the byte order mark. U+200D
// is among them, so joiners inside emoji must be excused separately.
constexpr bool isInvisible(char32_t s) noexcept {
  return s == 0x00AD || (s >= 0x200B && s <= 0x200F) || (s >= 0x202A && s <= 0x202E) || s == 0x2060 ||
         (s >= 0x2066 && s <= 0x2069) || s == 0xFEFF;
}

// Wider than the set of reported line endings: vertical tab and form feed also start a new line
// for the tab rule, though neither is a finding.
constexpr bool endsLine(char32_t s) noexcept {
  return s == '\n' || s == 0x0B || s == 0x0C || s == '\r' || s == 0x0085 || s == 0x2028 || s == 0x2029;
}

enum class Script : std::uint8_t { none, cyrillic, latin };

// Goes by code point ranges; digits, punctuation and combining marks from U+0300 on give none. The
// range from U+00C0 also takes in the signs × and ÷. collect asks only about letters, and in
// mayHave these signs can cost no more than a needless scan.
constexpr Script scriptOf(char32_t s) noexcept {
  if ((s >= 0x0400 && s <= 0x052F) || (s >= 0x1C80 && s <= 0x1C8F) || (s >= 0x2DE0 && s <= 0x2DFF) ||
      (s >= 0xA640 && s <= 0xA69F)) {
    return Script::cyrillic;
  }
  if ((s >= 'A' && s <= 'Z') || (s >= 'a' && s <= 'z') || s == 0x00AA || s == 0x00BA || (s >= 0x00C0 && s <= 0x02AF) ||
      (s >= 0x1D00 && s <= 0x1D7F) || (s >= 0x1E00 && s <= 0x1EFF) || (s >= 0x2C60 && s <= 0x2C7F) ||
      (s >= 0xA720 && s <= 0xA7FF) || (s >= 0xAB30 && s <= 0xAB6F) || (s >= 0xFF21 && s <= 0xFF3A) ||
      (s >= 0xFF41 && s <= 0xFF5A)) {
    return Script::latin;
  }
  return Script::none;
}

bool hasEmoji(char32_t s) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(s), UCHAR_EMOJI) != 0; }

bool isCompositionExcluded(char32_t s) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(s), UCHAR_FULL_COMPOSITION_EXCLUSION) != 0;
}

// One character being examined: its scalars with their byte offsets in the text.
struct Character {
  std::string_view text;
  std::size_t start = 0;
  std::vector<char32_t> scalars;
  std::vector<std::size_t> offsets;  // byte offset of each scalar, plus the end

  // offsets gets one entry more than scalars, so scalar i spans offsets[i] to offsets[i + 1]. An
  // "e" with U+0301 at byte 10 gives 10, 11 and 13. Clearing the vectors keeps their storage for
  // the next character.
  void load(std::string_view characterText, std::size_t at) {
    text = characterText;
    start = at;
    scalars.clear();
    offsets.clear();
    std::size_t pos = 0;
    while (pos < characterText.size()) {
      offsets.push_back(at + pos);
      scalars.push_back(unicode::decodeNext(characterText, pos));
    }
    offsets.push_back(at + characterText.size());
  }
  Range range() const noexcept { return Range{start, start + text.size()}; }
};

// The zero width joiners of a character that belong to an emoji sequence, by scalar offset.
std::vector<std::size_t> sequenceJoiners(const std::vector<char32_t>& scalars) {
  std::vector<std::size_t> excused;
  // A joiner needs a neighbour on both sides, so the first and last scalars are not considered.
  // The search backwards skips variation selectors: in U+2764 U+FE0F U+200D U+1F525 the joiner at
  // index 2 finds U+2764 and is excused. The floor of 0x100 is needed because digits, "#" and "*"
  // also have the Emoji property.
  for (std::size_t i = 1; i + 1 < scalars.size(); ++i) {
    if (scalars[i] != kZeroWidthJoiner) continue;
    std::optional<char32_t> before;
    for (std::size_t j = i; j-- > 0;) {
      if (scalars[j] != kVariationSelector16) {
        before = scalars[j];
        break;
      }
    }
    const char32_t after = scalars[i + 1];
    if (before && *before >= 0x100 && hasEmoji(*before) && after >= 0x100 && hasEmoji(after)) excused.push_back(i);
  }
  return excused;
}

// Whether a character that is not a letter keeps a word together: an apostrophe or a digit.
bool joinsWord(const Character& c) {
  // Such a character does not end the word but is not added to it either, so the letters on both
  // sides of a digit are judged together.
  if (c.text == "'" || c.text == "\u2019") return true;
  return c.scalars.size() == 1 && unicode::isDigit(c.scalars[0]);
}

// The look-alike partner of a character, by its composed form.
std::optional<char32_t> partnerOf(std::string_view character) {
  // The character must not be empty. A single scalar is looked up directly, without normalizing. A
  // sequence is composed first: "i" with U+0308 becomes U+00EF, whose partner is U+0457. One that
  // does not compose to a single scalar has no partner.
  std::size_t pos = 0;
  const char32_t first = unicode::decodeNext(character, pos);
  const auto& map = confusables();
  if (pos == character.size()) {
    auto it = map.find(first);
    if (it != map.end()) return it->second;
    return std::nullopt;
  }
  const std::string composed = unicode::nfc(character);
  pos = 0;
  const char32_t only = unicode::decodeNext(composed, pos);
  if (pos != composed.size()) return std::nullopt;
  auto it = map.find(only);
  if (it != map.end()) return it->second;
  return std::nullopt;
}

// One letter of the word being gathered; its text is a view into the scanned text.
struct WordLetter {
  Range range;
  std::string_view text;
  Script script = Script::none;
};

// Judges one word for mixed scripts and empties the buffer.
void flush(std::vector<WordLetter>& word, std::vector<InspectorFinding>& into) {
  // The script with fewer letters is taken as the intruder, and on a tie that is Latin. "paypal"
  // with one Cyrillic U+0430 counts 5 Latin and 1 Cyrillic, so that one letter is reported. An
  // intruder without a look-alike is not reported, as there is nothing to replace it with.
  std::size_t cyrillic = 0;
  std::size_t latin = 0;
  for (const auto& letter : word) {
    if (letter.script == Script::cyrillic) ++cyrillic;
    if (letter.script == Script::latin) ++latin;
  }
  if (cyrillic > 0 && latin > 0) {
    const Script minority = latin > cyrillic ? Script::cyrillic : Script::latin;
    for (const auto& letter : word) {
      if (letter.script != minority || !partnerOf(letter.text)) continue;
      InspectorFinding f;
      f.kind = Kind::mixedScript;
      f.range = letter.range;
      for (std::size_t pos = 0; pos < letter.text.size();) f.scalars.push_back(unicode::decodeNext(letter.text, pos));
      into.push_back(std::move(f));
    }
  }
  word.clear();
}

int rank(Kind kind) noexcept { return static_cast<int>(kind); }

// Quick byte scans that tell a fix it has nothing to do, without walking characters.
bool mayHave(Kind kind, std::string_view text) {
  // A true answer may be mistaken and costs one scan, but a false one skips the fix. Each test
  // must therefore accept at least whatever collect would report for that kind.
  switch (kind) {
    case Kind::lineEnding:
      return text.find('\r') != std::string_view::npos || text.find("\u2028") != std::string_view::npos ||
             text.find("\u2029") != std::string_view::npos || text.find("\u0085") != std::string_view::npos;
    case Kind::unusualSpace:
    case Kind::invisible:
    case Kind::mixedScript: {
      bool cyrillic = false;
      bool latin = false;
      for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
          ++pos;
          if (kind == Kind::unusualSpace && b == '\t') return true;
          if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) latin = true;
        } else {
          const char32_t s = unicode::decodeNext(text, pos);
          if (kind == Kind::unusualSpace && isUnusualSpace(s)) return true;
          if (kind == Kind::invisible && isInvisible(s)) return true;
          const Script script = scriptOf(s);
          if (script == Script::cyrillic) cyrillic = true;
          if (script == Script::latin) latin = true;
        }
        // Both scripts anywhere in the text are enough here; whether they meet inside one word is
        // left to collect.
        if (kind == Kind::mixedScript && cyrillic && latin) return true;
      }
      return false;
    }
    case Kind::decomposed: return true;
  }
  return true;
}

// Characters (or scalars) walked between two looks at a stop flag.
constexpr std::size_t stopStride = 1024;

// A null flag means that the scan cannot be stopped.
bool stopped(const std::atomic<bool>* stop) noexcept { return stop != nullptr && stop->load(); }

// Rebuilds the text with every finding of one kind replaced; the text itself when none.
template <class Replacement>
std::string replacing(std::string_view text, const std::vector<InspectorFinding>& found, Replacement&& replacement) {
  // Findings must be in ascending order and must not overlap, since the cursor only moves forward.
  // For a range [3,5) the bytes up to 3 are copied, the callback appends its replacement, and
  // copying resumes at 5. A callback that appends nothing deletes the range.
  if (found.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;
  for (const auto& f : found) {
    out.append(text.substr(cursor, f.range.lowerBound - cursor));
    replacement(f, out);
    cursor = f.range.upperBound;
  }
  out.append(text.substr(cursor));
  return out;
}

}  // namespace

std::string_view rawValue(InspectorFinding::Kind kind) noexcept {
  switch (kind) {
    case Kind::mixedScript: return "mixedScript";
    case Kind::unusualSpace: return "unusualSpace";
    case Kind::invisible: return "invisible";
    case Kind::lineEnding: return "lineEnding";
    case Kind::decomposed: return "decomposed";
  }
  return "mixedScript";
}

std::string_view rawValue(InspectorFix fix) noexcept {
  switch (fix) {
    case InspectorFix::oneScript: return "oneScript";
    case InspectorFix::plainSpaces: return "plainSpaces";
    case InspectorFix::dropInvisible: return "dropInvisible";
    case InspectorFix::unixLineEndings: return "unixLineEndings";
    case InspectorFix::nfc: return "nfc";
    case InspectorFix::all: return "all";
  }
  return "all";
}

std::optional<InspectorFinding::Kind> inspectorKind(std::string_view raw) noexcept {
  // Compares against rawValue itself, so the two directions cannot disagree about a name. The
  // match is exact, case included.
  for (Kind k : InspectorFinding::allKinds) {
    if (rawValue(k) == raw) return k;
  }
  return std::nullopt;
}

std::optional<InspectorFix> inspectorFix(std::string_view raw) noexcept {
  for (InspectorFix f : allInspectorFixes) {
    if (rawValue(f) == raw) return f;
  }
  return std::nullopt;
}

std::vector<InspectorFinding> TextInspector::findings(std::string_view text) { return collect(text, Flags::every()); }

std::vector<InspectorFinding> TextInspector::findings(std::string_view text, const std::atomic<bool>* stop) {
  return collect(text, Flags::every(), stop);
}

std::vector<InspectorFinding> TextInspector::findings(std::string_view text, const std::set<Kind>& only) {
  return collect(text, Flags::of(only));
}

std::vector<InspectorFinding> TextInspector::collect(std::string_view text, const Flags& wanted,
                                                     const std::atomic<bool>* stop) {
  // Line endings, unusual spaces and invisible scalars are decided scalar by scalar; only a tab
  // (which needs the line's characters before it), an emoji joiner (which needs its character),
  // look-alikes and composed forms need the text cut into characters. A line break control is
  // always a character of its own (and CR LF one character), so the scalar walk finds the same.
  const bool needsCharacters = wanted.mixedScript || wanted.decomposed ||
                               (wanted.unusualSpace && text.find('\t') != std::string_view::npos) ||
                               (wanted.invisible && text.find("\u200D") != std::string_view::npos);
  if (!needsCharacters) {
    std::vector<InspectorFinding> out;
    std::size_t walked = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      // The flag is read at every 1024th scalar, so a shorter text is scanned to its end whatever
      // the flag says. Stopping keeps the findings made so far.
      if (++walked % stopStride == 0 && stopped(stop)) break;
      const std::size_t start = pos;
      const char32_t s = unicode::decodeNext(text, pos);
      if (wanted.lineEnding && s == '\r') {
        // The pair is one finding of two bytes, so the fix writes one line feed for it and not
        // two.
        if (pos < text.size() && text[pos] == '\n') {
          ++pos;
          out.push_back(InspectorFinding{Kind::lineEnding, {start, pos}, {U'\r', U'\n'}});
        } else {
          out.push_back(InspectorFinding{Kind::lineEnding, {start, pos}, {U'\r'}});
        }
      } else if (wanted.lineEnding && isUnicodeBreak(s)) {
        out.push_back(InspectorFinding{Kind::lineEnding, {start, pos}, {s}});
      } else if (wanted.unusualSpace && isUnusualSpace(s)) {
        out.push_back(InspectorFinding{Kind::unusualSpace, {start, pos}, {s}});
      } else if (wanted.invisible && isInvisible(s)) {
        out.push_back(InspectorFinding{Kind::invisible, {start, pos}, {s}});
      }
    }
    return out;  // already in text order, one finding per place
  }

  std::vector<InspectorFinding> out;
  std::vector<WordLetter> word;
  Character c;
  // Whether something visible has already appeared on the current line; a tab before that is
  // indentation and is not reported.
  bool lineHasVisible = false;
  std::size_t at = 0;

  auto add = [&](Kind kind, Range range, std::vector<char32_t> scalars) {
    out.push_back(InspectorFinding{kind, range, std::move(scalars)});
  };

  std::size_t walked = 0;
  unicode::forEachGrapheme(text, [&](std::string_view characterText) {
    if (++walked % stopStride == 0 && stopped(stop)) return false;
    c.load(characterText, at);
    at += characterText.size();
    const char32_t first = c.scalars.front();

    // 1. Mixed scripts inside a word.
    if (wanted.mixedScript) {
      // The first scalar decides the script, so a decomposed letter counts with its base letter. A
      // character that is neither a letter nor a joining one closes the word.
      if (unicode::isLetter(c.text)) {
        word.push_back(WordLetter{c.range(), c.text, scriptOf(first)});
      } else if (!word.empty() && !joinsWord(c)) {
        flush(word, out);
      }
    }

    // 2. Line endings other than a line feed.
    if (wanted.lineEnding && (c.text == "\r\n" || c.text == "\r" || (c.scalars.size() == 1 && isUnicodeBreak(first)))) {
      add(Kind::lineEnding, c.range(), c.scalars);
    }

    // 3. Line state and tabs inside a line (the state only matters for tabs).
    if (!wanted.unusualSpace) {
      // nothing to track
    } else if (endsLine(first)) {
      lineHasVisible = false;
    } else if (first == '\t') {
      // In "\tx\ty" only the second tab is reported, because "x" has set the state by then.
      if (lineHasVisible) add(Kind::unusualSpace, c.range(), {U'\t'});
    } else if (!unicode::isWhitespace(first) &&
               std::any_of(c.scalars.begin(), c.scalars.end(), [](char32_t s) { return !isInvisible(s); })) {
      // Spaces, and characters made up only of invisible scalars, do not get here, so a tab after
      // a byte order mark still counts as indentation.
      lineHasVisible = true;
    }

    // 4. Characters not in composed form.
    if (wanted.decomposed) {
      // A single scalar can be out of composed form too: U+212B, the angstrom sign, becomes U+00C5
      // under NFC. The property lookup catches these without normalizing.
      const bool decomposed = c.scalars.size() > 1 ? !unicode::isNFC(c.text) : isCompositionExcluded(first);
      if (decomposed) add(Kind::decomposed, c.range(), c.scalars);
    }

    // 5. Unusual spaces and invisible scalars, one scalar at a time.
    if (wanted.unusualSpace || wanted.invisible) {
      std::vector<std::size_t> excused;
      if (wanted.invisible && c.scalars.size() > 2 &&
          std::find(c.scalars.begin(), c.scalars.end(), kZeroWidthJoiner) != c.scalars.end()) {
        excused = sequenceJoiners(c.scalars);
      }
      // One character may hold several scalars, so the range is narrowed to the offending one: for
      // a letter followed by U+200D, only the joiner's three bytes are reported.
      for (std::size_t i = 0; i < c.scalars.size(); ++i) {
        const char32_t s = c.scalars[i];
        const Range range{c.offsets[i], c.offsets[i + 1]};
        if (wanted.unusualSpace && isUnusualSpace(s)) {
          add(Kind::unusualSpace, range, {s});
        } else if (wanted.invisible && isInvisible(s) &&
                   std::find(excused.begin(), excused.end(), i) == excused.end()) {
          add(Kind::invisible, range, {s});
        }
      }
    }
    return true;
  });
  // A word that runs to the end of the text has met no character to close it.
  if (!word.empty()) flush(word, out);

  // Mixed script findings are added only when their word ends, after other kinds found inside it,
  // so text order has to be restored. Findings that start at the same byte follow the order of the
  // enumeration.
  std::stable_sort(out.begin(), out.end(), [](const InspectorFinding& a, const InspectorFinding& b) {
    if (a.range.lowerBound != b.range.lowerBound) return a.range.lowerBound < b.range.lowerBound;
    return rank(a.kind) < rank(b.kind);
  });
  return out;
}

std::map<Kind, std::size_t> TextInspector::counts(const std::vector<InspectorFinding>& findings) {
  // A kind without findings gets no entry, not a zero.
  std::map<Kind, std::size_t> out;
  for (const auto& f : findings) ++out[f.kind];
  return out;
}

std::string TextInspector::apply(InspectorFix fix, std::string_view text) { return applying(fix, text, nullptr); }

// When the flag stops a scan, the fix applies what was found up to then, so the returned text may
// be fixed only in its first part.
std::string TextInspector::applying(InspectorFix fix, std::string_view text, const std::atomic<bool>* stop) {
  // The findings of one kind, when the text may hold any.
  auto of = [&](Kind kind) {
    return mayHave(kind, text) ? collect(text, Flags::of({kind}), stop) : std::vector<InspectorFinding>{};
  };
  switch (fix) {
    case InspectorFix::oneScript:
      return replacing(text, of(Kind::mixedScript), [&](const InspectorFinding& f, std::string& out) {
        // flush reports only letters that have a partner, so the lookup succeeds again here and
        // U+FFFD is just a fallback.
        const auto partner = partnerOf(text.substr(f.range.lowerBound, f.range.upperBound - f.range.lowerBound));
        unicode::appendUtf8(out, partner.value_or(U'\uFFFD'));
      });
    case InspectorFix::plainSpaces:
      return replacing(text, of(Kind::unusualSpace), [](const InspectorFinding& f, std::string& out) {
        // Tabs are reported as findings but written back unchanged, so a text whose only finding
        // is a tab comes out equal and changes() is false.
        out.push_back(f.scalars == std::vector<char32_t>{U'\t'} ? '\t' : ' ');
      });
    case InspectorFix::dropInvisible:
      return replacing(text, of(Kind::invisible), [](const InspectorFinding&, std::string&) {});
    case InspectorFix::unixLineEndings:
      return replacing(text, of(Kind::lineEnding),
                       [](const InspectorFinding&, std::string& out) { out.push_back('\n'); });
    // Works on the whole text at once, without findings and without looking at the stop flag.
    case InspectorFix::nfc: return unicode::isNFC(text) ? std::string(text) : unicode::nfc(text);
    case InspectorFix::all: {
      // The order matters. An invisible scalar between a letter and its accent blocks composition,
      // and one inside a word splits it for the script check, so these go first. oneScript comes
      // last and sees words already rejoined and composed.
      std::string step = applying(InspectorFix::dropInvisible, text, stop);
      step = applying(InspectorFix::plainSpaces, step, stop);
      step = applying(InspectorFix::unixLineEndings, step, stop);
      step = applying(InspectorFix::nfc, step, stop);
      return applying(InspectorFix::oneScript, step, stop);
    }
  }
  return std::string(text);
}

bool TextInspector::changes(InspectorFix fix, std::string_view text) { return apply(fix, text) != text; }

bool TextInspector::changes(InspectorFix fix, std::string_view text, const std::atomic<bool>* stop) {
  return applying(fix, text, stop) != text;
}

// Prints, for example, "mixedScript[1,3) {U+430}"; the hex digits are not padded, and the stream
// is put back to decimal after each scalar.
void PrintTo(const InspectorFinding& finding, std::ostream* out) {
  *out << rawValue(finding.kind) << "[" << finding.range.lowerBound << "," << finding.range.upperBound << ") {";
  for (std::size_t i = 0; i < finding.scalars.size(); ++i) {
    *out << (i ? " " : "") << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(finding.scalars[i])
         << std::dec << std::nouppercase;
  }
  *out << "}";
}

}  // namespace morvelt::transform
