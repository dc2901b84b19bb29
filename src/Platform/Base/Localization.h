#pragma once
// User-visible strings: English source strings looked up in a module's message catalog
// (a gettext domain named like the module's bundle, for example "Morvelt_LayoutCore").

#include <initializer_list>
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

}  // namespace morvelt::l10n
