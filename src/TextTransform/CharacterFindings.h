#pragma once
// Finds what a reader cannot see or cannot tell apart in a text, and
// removes or normalises it on request.
//
// Five kinds of finding: Cyrillic/Latin look-alike letters mixed inside one word, unusual spaces
// (and tabs inside a line), invisible format characters, line endings other than a line feed,
// and characters not in composed form. One fix per kind plus one that applies them all. Every
// function is pure; the constant tables are built once and only read afterwards.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::transform {

struct InspectorFinding {
  enum class Kind : std::uint8_t { mixedScript, unusualSpace, invisible, lineEnding, decomposed };
  static constexpr std::array<Kind, 5> allKinds = {Kind::mixedScript, Kind::unusualSpace, Kind::invisible,
                                                   Kind::lineEnding, Kind::decomposed};

  // A half-open range of byte offsets into the examined UTF-8 text. It always starts and ends
  // on scalar boundaries: a whole character, or one scalar inside a character.
  struct Range {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;
    bool operator==(const Range&) const = default;
  };

  Kind kind = Kind::mixedScript;
  Range range;
  std::vector<char32_t> scalars;

  bool operator==(const InspectorFinding&) const = default;
};

enum class InspectorFix : std::uint8_t { oneScript, plainSpaces, dropInvisible, unixLineEndings, nfc, all };
inline constexpr std::array<InspectorFix, 6> allInspectorFixes = {
    InspectorFix::oneScript,       InspectorFix::plainSpaces, InspectorFix::dropInvisible,
    InspectorFix::unixLineEndings, InspectorFix::nfc,         InspectorFix::all};

// Raw values: the case names.
std::string_view rawValue(InspectorFinding::Kind kind) noexcept;
std::string_view rawValue(InspectorFix fix) noexcept;
std::optional<InspectorFinding::Kind> inspectorKind(std::string_view raw) noexcept;
std::optional<InspectorFix> inspectorFix(std::string_view raw) noexcept;

class TextInspector {
 public:
  TextInspector() = delete;

  using Kind = InspectorFinding::Kind;

  // All findings of every kind, sorted by where they start and, at one place, by kind.
  static std::vector<InspectorFinding> findings(std::string_view text);
  // The same, stopping early (with the findings met so far) once `stop` is set, for a caller
  // that may stop waiting.
  static std::vector<InspectorFinding> findings(std::string_view text, const std::atomic<bool>* stop);
  // The findings of the given kinds only; the tests for other kinds are skipped.
  static std::vector<InspectorFinding> findings(std::string_view text, const std::set<Kind>& only);
  // The number of findings of each kind; kinds without findings have no entry.
  static std::map<Kind, std::size_t> counts(const std::vector<InspectorFinding>& findings);
  // The text with one fix applied.
  static std::string apply(InspectorFix fix, std::string_view text);
  // Whether `apply` would change the text's scalars.
  static bool changes(InspectorFix fix, std::string_view text);
  // The same, stopping early (with an answer that means nothing) once `stop` is set.
  static bool changes(InspectorFix fix, std::string_view text, const std::atomic<bool>* stop);

 private:
  struct Flags;
  static std::vector<InspectorFinding> collect(std::string_view text, const Flags& wanted,
                                               const std::atomic<bool>* stop = nullptr);
  static std::string applying(InspectorFix fix, std::string_view text, const std::atomic<bool>* stop);
};

void PrintTo(const InspectorFinding& finding, std::ostream* out);

}  // namespace morvelt::transform
