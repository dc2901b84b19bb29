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

}  // namespace morvelt::l10n
