#pragma once
// User-visible strings: English source strings looked up in a module's message catalog
// (a gettext domain named like the module's bundle, for example "Morvelt_LayoutCore").

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace morvelt::l10n {

// Looks `english` up in `domain` for the current locale; the English text when untranslated.
std::string localized(const char* domain, const char* english);

// A value inserted into a localised pattern: integers fill "%lld", texts fill "%@".
using Arg = std::variant<long long, std::string>;

// Fills the placeholders of a pattern in order ("%lld" with an integer, "%@" with a text).
std::string format(std::string_view pattern, std::initializer_list<Arg> args);

// Looks the pattern up, then fills it.
std::string localizedFormat(const char* domain, const char* englishPattern, std::initializer_list<Arg> args);

// A text about a count, in the grammatical number the language gives that count: `singular`
// and `plural` are the English forms, the catalog holds the language's own (three in
// Ukrainian: 1 and 21 "рядок", 2 "рядки", 5 and 0 "рядків"). The count fills the first "%lld";
// `args` fill the placeholders after it, in order.
std::string localizedCount(const char* domain, const char* singular, const char* plural, long long count,
                           std::initializer_list<Arg> args = {});

// The language the catalogs answer in, as gettext chooses it: "uk" or "en" (the languages the
// program has texts in). LANGUAGE counts only under a locale other than C, as for gettext.
std::string interfaceLanguage();

// Makes the catalogs answer in one language ("uk", "en") while it lives, whatever the user's
// locale, and puts LANGUAGE and the locale back as they were when it goes. gettext reads
// LANGUAGE only under a locale other than C, so a C locale becomes C.UTF-8 meanwhile. It
// changes the whole process: no other thread may look texts up while it lives.
class LanguageScope {
 public:
  explicit LanguageScope(const char* language);
  ~LanguageScope();
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

  // Whether a locale gettext reads LANGUAGE under could be set.
  [[nodiscard]] bool ok() const noexcept { return ok_; }

 private:
  std::optional<std::string> language_;  // LANGUAGE before, when it was set
  std::string locale_;                   // the whole locale before
  bool ok_ = false;
};

}  // namespace morvelt::l10n
