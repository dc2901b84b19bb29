/*
 * Finds one Hunspell dictionary per language on disk and checks text against it word by word. The
 * constructor calls find for each language, and find goes through load, whose process-wide table
 * lets every lexicon share one parsed copy. isKnownWord normalizes the text, cuts it into words,
 * turns away words of another script and passes the rest to the dictionary. One lock guards the
 * table while loading, and each dictionary has its own lock for queries.
 */
#include "SpellLexicon/SystemSpellLexicon.h"

#include <unicode/ucnv.h>
#include <hunspell.hxx>

#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/ScriptGate.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::spell {

// One loaded Hunspell dictionary. Hunspell is not thread-safe: every query holds the lock.
class SystemSpellLexicon::Dictionary {
 public:
  Dictionary(const std::filesystem::path& aff, const std::filesystem::path& dic) : hunspell_(aff.c_str(), dic.c_str()) {
    // The .aff file declares the encoding. ucnv_compareNames ignores case and dashes, so "utf8"
    // matches as well, and words then go to Hunspell unconverted.
    const char* encoding = hunspell_.get_dic_encoding();
    encoding_ = encoding != nullptr ? encoding : "UTF-8";
    utf8_ = ucnv_compareNames(encoding_.c_str(), "UTF-8") == 0;
  }

  bool spell(const std::string& utf8Word) {
    std::lock_guard lock(mutex_);
    if (utf8_) return hunspell_.spell(utf8Word);
    const auto encoded = toDictionaryEncoding(utf8Word);
    return encoded && hunspell_.spell(*encoded);
  }

 private:
  // The word in the dictionary's own character set; nothing when it cannot be written in it
  // (such a word is not in the dictionary).
  std::optional<std::string> toDictionaryEncoding(const std::string& utf8Word) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding_.c_str(), &status);
    if (U_FAILURE(status)) return std::nullopt;
    // ICU by default writes a substitute for a character the set lacks. STOP makes the conversion
    // fail instead, so a word is never looked up with one of its letters replaced.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const std::u16string utf16 = unicode::toUtf16(utf8Word);
    // Four bytes for each UTF-16 unit and four to spare: a word of 5 units gets 24 bytes. Output
    // that leaves no room for the terminator raises only a warning in ICU, which is taken as a
    // failure below.
    std::string out(utf16.size() * 4 + 4, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), utf16.data(),
                                           static_cast<int32_t>(utf16.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }

  std::mutex mutex_;
  Hunspell hunspell_;
  std::string encoding_;
  bool utf8_ = true;
};

namespace {

constexpr std::array<std::string_view, 2> kUkrainian{"uk_UA", "uk"};
constexpr std::array<std::string_view, 2> kRussian{"ru_RU", "ru"};
constexpr std::array<std::string_view, 5> kEnglish{"en_US", "en_GB", "en_CA", "en_AU", "en"};

// Loaded dictionaries stay for the process, like the desktop's one shared spell checker. The
// table is never destroyed: a load that is still running when the process ends goes on
// filling it while exit's teardown runs.
std::shared_ptr<SystemSpellLexicon::Dictionary> load(const std::filesystem::path& aff,
                                                     const std::filesystem::path& dic) {
  struct Loaded {
    std::mutex mutex;
    std::map<std::filesystem::path, std::shared_ptr<SystemSpellLexicon::Dictionary>> dictionaries;
  };
  static auto* loaded = new Loaded();
  // Held through the parsing as well, so two threads that want the same dictionary load it once. A
  // request for a different dictionary waits too.
  std::lock_guard lock(loaded->mutex);
  auto& slot = loaded->dictionaries[dic];
  if (!slot) slot = std::make_shared<SystemSpellLexicon::Dictionary>(aff, dic);
  return slot;
}

std::shared_ptr<SystemSpellLexicon::Dictionary> find(const std::vector<std::filesystem::path>& folders,
                                                     layout::LanguageTag language) {
  // Names come before folders: "uk_UA" in the last folder wins over "uk" in the first. Both files
  // must be there, and the error_code overload keeps an unreadable path from throwing.
  for (const std::string_view name : SystemSpellLexicon::dictionaryNames(language)) {
    for (const auto& folder : folders) {
      const auto aff = folder / (std::string(name) + ".aff");
      const auto dic = folder / (std::string(name) + ".dic");
      std::error_code ec;
      if (std::filesystem::is_regular_file(aff, ec) && std::filesystem::is_regular_file(dic, ec)) return load(aff, dic);
    }
  }
  return nullptr;
}

// Each run of non-space characters, without the punctuation at its edges.
std::vector<std::string_view> wordsOf(std::string_view text) {
  // The views returned point into the text, which must outlive them. Only the edges are trimmed:
  // "(well-known)," gives "well-known", its hyphen kept.
  std::vector<std::string_view> words;
  std::vector<std::string_view> characters = unicode::graphemes(text);
  const auto isSpace = [](std::string_view c) { return unicode::isWhitespace(*unicode::firstScalar(c)); };
  const auto isWordEdge = [](std::string_view c) {
    const char32_t s = *unicode::firstScalar(c);
    // A plain apostrophe counts as part of the word, so one at the edge is not trimmed.
    return unicode::isAlphabetic(s) || unicode::isDigit(s) || s == U'\'';
  };
  std::size_t i = 0;
  while (i < characters.size()) {
    while (i < characters.size() && isSpace(characters[i])) ++i;
    std::size_t end = i;
    while (end < characters.size() && !isSpace(characters[end])) ++end;
    std::size_t first = i;
    std::size_t last = end;
    while (first < last && !isWordEdge(characters[first])) ++first;
    while (last > first && !isWordEdge(characters[last - 1])) --last;
    if (first < last) {
      const char* begin = characters[first].data();
      const char* stop = characters[last - 1].data() + characters[last - 1].size();
      words.emplace_back(begin, static_cast<std::size_t>(stop - begin));
    }
    i = end;
  }
  return words;
}

bool hasLetter(std::string_view word) {
  std::size_t pos = 0;
  while (pos < word.size()) {
    if (unicode::isAlphabetic(unicode::decodeNext(word, pos))) return true;
  }
  return false;
}

// Dictionaries write the apostrophe as U+0027; the engine writes U+02BC.
std::string withPlainApostrophes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    out += layout::Apostrophe::isVariant(character) ? std::string_view("'") : character;
    return true;
  });
  return out;
}

}  // namespace

SystemSpellLexicon::SystemSpellLexicon() : SystemSpellLexicon(systemFolders()) {}

SystemSpellLexicon::SystemSpellLexicon(std::vector<std::filesystem::path> folders) {
  for (const layout::LanguageTag language : layout::allLanguageTags) {
    // A language is listed only together with its dictionary, so languages_ always equals the keys
    // of dictionaries_.
    if (auto dictionary = find(folders, language)) {
      dictionaries_.emplace(language, std::move(dictionary));
      languages_.insert(language);
    }
  }
}

std::set<layout::LanguageTag> SystemSpellLexicon::warm() { return SystemSpellLexicon().availableLanguages(); }

std::vector<std::filesystem::path> SystemSpellLexicon::systemFolders() {
  return {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"};
}

std::span<const std::string_view> SystemSpellLexicon::dictionaryNames(layout::LanguageTag language) noexcept {
  switch (language) {
    case layout::LanguageTag::uk: return kUkrainian;
    case layout::LanguageTag::ru: return kRussian;
    case layout::LanguageTag::en: return kEnglish;
  }
  return {};
}

bool SystemSpellLexicon::isKnownWord(std::string_view word, layout::LanguageTag language) const {
  const auto it = dictionaries_.find(language);
  if (it == dictionaries_.end()) return false;
  // Must come before the split: wordsOf knows only U+0027 as an apostrophe and would trim other
  // variants that are not letters from a word's edge. This string also owns the bytes that the
  // words below view.
  const std::string text = withPlainApostrophes(unicode::nfc(word));
  bool sawWord = false;
  for (const std::string_view each : wordsOf(text)) {
    // Numbers are passed over, not judged: "5 cats" rests on "cats" alone, while "42" leaves
    // sawWord false and so is not known.
    if (!hasLetter(each)) continue;
    sawWord = true;
    // A word in another script is no word of the language. (The Ukrainian dictionary turns
    // Latin letters into digits on input, and Hunspell accepts numbers.)
    if (!layout::ScriptGate::isMeaningful(each, language)) return false;
    if (!it->second->spell(std::string(each))) return false;
  }
  return sawWord;
}

}  // namespace morvelt::spell
