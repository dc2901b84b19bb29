/*
 * Reads word lists for training and decides which words belong to a language. Both readers go
 * through forEachLine, which cleans and validates each line before a callback parses it, and the
 * first error ends the reading with its path and line. The readers keep words as the file spells
 * them. Words should pass through normalizedWord before belongsTo, which knows only lower-case
 * letters and a single form of the apostrophe.
 */
#include "ModelTraining/Corpus.h"

#include <charconv>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "LayoutCore/Apostrophe.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::modeltools {
namespace {

// `belongsTo` accepts the apostrophe only as this character; with U+0027 or U+2019 a word is
// refused.
constexpr char32_t modifierApostrophe = 0x02BC;

// Only lower-case letters are listed, so a capital counts as foreign. The apostrophe and hyphen
// are left to `belongsTo`.
bool inAlphabet(layout::LanguageTag language, char32_t c) {
  static constexpr std::u32string_view english = U"abcdefghijklmnopqrstuvwxyz";
  static constexpr std::u32string_view ukrainian = U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя";
  static constexpr std::u32string_view russian = U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  switch (language) {
    case layout::LanguageTag::en: return english.find(c) != std::u32string_view::npos;
    case layout::LanguageTag::uk: return ukrainian.find(c) != std::u32string_view::npos;
    case layout::LanguageTag::ru: return russian.find(c) != std::u32string_view::npos;
  }
  return false;
}

bool takesApostrophes(layout::LanguageTag language) { return language != layout::LanguageTag::ru; }

// Reads a whole file as lines, without their line ends.
template <class Visit>
std::optional<CorpusError> forEachLine(const std::filesystem::path& path, Visit&& visit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return CorpusError{path, 0, "cannot be opened"};
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The file is opened in binary mode, so the carriage return of a CRLF line end is still there
    // and must be removed by hand.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte order mark can only open the file. Left in place, it would become part of the first
    // word.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    // Checked before the callback runs, so callbacks can count on valid UTF-8.
    if (!unicode::isValidUtf8(line)) return CorpusError{path, number, "is not UTF-8"};
    if (auto failure = visit(line, number)) return failure;
  }
  // getline also stops at the normal end of the file; only `bad` means that reading failed.
  if (in.bad()) return CorpusError{path, number, "could not be read"};
  return std::nullopt;
}

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string CorpusError::describe() const {
  if (line == 0) return fmt::format("{}: {}", path.string(), message);
  return fmt::format("{}:{}: {}", path.string(), line, message);
}

Result<std::vector<WeightedWord>, CorpusError> readFrequencyList(const std::filesystem::path& path) {
  std::vector<WeightedWord> words;
  auto failure = forEachLine(path, [&](std::string_view raw, std::size_t number) -> std::optional<CorpusError> {
    const auto line = trimmed(raw);
    if (line.empty()) return std::nullopt;
    // The last blank separates the count, so the word itself may contain blanks: "a b 12" gives "a
    // b" and 12.
    const auto blank = line.find_last_of(" \t");
    if (blank == std::string_view::npos) return CorpusError{path, number, "has no count after the word"};
    const auto word = trimmed(line.substr(0, blank));
    const auto countText = line.substr(blank + 1);
    unsigned long long count = 0;
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    // Comparing `end` refuses trailing characters, as in "12x". A minus sign or a number too large
    // for the type is reported through `error`.
    if (error != std::errc{} || end != countText.data() + countText.size()) {
      return CorpusError{path, number, fmt::format("count \"{}\" is not a whole number", countText)};
    }
    if (word.empty()) return CorpusError{path, number, "has a count but no word"};
    // Weights are doubles because later steps work with fractions of a count.
    words.push_back({std::string(word), static_cast<double>(count)});
    return std::nullopt;
  });
  if (failure) return fail(std::move(*failure));
  return words;
}

Result<std::vector<std::string>, CorpusError> readWordList(const std::filesystem::path& path) {
  std::vector<std::string> words;
  auto failure = forEachLine(path, [&](std::string_view raw, std::size_t) -> std::optional<CorpusError> {
    const auto word = trimmed(raw);
    if (!word.empty()) words.emplace_back(word);
    return std::nullopt;
  });
  if (failure) return fail(std::move(*failure));
  return words;
}

std::string normalizedWord(std::string_view word) {
  // Composing comes first: an й written as и plus a combining breve becomes one code point, which
  // is what the alphabet lookup compares.
  return layout::Apostrophe::normalise(unicode::lowercased(unicode::nfc(word)));
}

bool belongsTo(layout::LanguageTag language, std::string_view word) {
  // Joiners (apostrophe, hyphen) may only stand between two letters.
  bool previousWasLetter = false;
  bool any = false;
  for (std::size_t pos = 0; pos < word.size();) {
    const char32_t c = unicode::decodeNext(word, pos);
    if (inAlphabet(language, c)) {
      previousWasLetter = true;
      any = true;
      continue;
    }
    const bool joiner = c == U'-' || (c == modifierApostrophe && takesApostrophes(language));
    // A joiner at the start or after another joiner ends the check, so "-а" and "а--б" are refused
    // while "будь-який" passes.
    if (!joiner || !previousWasLetter) return false;
    previousWasLetter = false;
  }
  // The last character must be a letter, which refuses "а-"; an empty word is refused too.
  return any && previousWasLetter;
}

}  // namespace morvelt::modeltools
