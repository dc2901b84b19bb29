#pragma once
// "--l10n-check": whether the program, started with the current language settings, would show
// its Ukrainian texts or fall back to English. Every module's texts are English message ids in
// a gettext domain of its own ("Morvelt_<Module>"); the check reads each domain's compiled
// Ukrainian catalog in the program's locale folder (the ".mo" files that gettext reads, not
// the ".po" sources, which are not installed), asks gettext to resolve every translated id as
// the program would, compares the "%lld" and "%@" placeholders of each id and its translation,
// and looks for ids another language's catalog of the domain has and the Ukrainian one lacks.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MorveltApp/Console/Console.h"

namespace morvelt::console {

struct LocalisationEnvironment {
  std::filesystem::path program;          // the running executable
  std::filesystem::path localeDirectory;  // <dir>/<lang>/LC_MESSAGES/<Domain>.mo
  // Resolves a message id of a domain as the program does (the catalog of the user's language
  // in `localeDirectory`); the id itself when nothing translates it.
  std::function<std::string(const std::string& domain, const std::string& id)> resolve;
  // The languages the user asks for, in order ("uk_UA.UTF-8", "uk"); none when messages stay
  // in English whatever the list (the C locale).
  std::vector<std::string> preferences;

  // The program's locale folder, gettext, and LANGUAGE / LC_MESSAGES as gettext reads them.
  static LocalisationEnvironment system();
};

// "--l10n-check"; gives the exit status: 1 when some catalog does not open, some translated id
// resolves in English, some translation's placeholders differ from its id's, or the Ukrainian
// catalog lacks an id of another language's.
int runLocalisationCheck(ConsoleOutput& out, const LocalisationEnvironment& environment);

namespace LocalisationCheck {
// The domain prefix of the program's catalogs.
inline constexpr std::string_view domainPrefix = "Morvelt_";
// The placeholders a text carries, in order: "%lld" and "%@".
[[nodiscard]] std::vector<std::string> placeholders(std::string_view text);
// The first available language the preferences name (a full name such as "uk_UA", then its
// language "uk"); "en", the language of the message ids, when none does.
[[nodiscard]] std::string preferred(const std::vector<std::string>& preferences,
                                    const std::vector<std::string>& available);
}  // namespace LocalisationCheck

}  // namespace morvelt::console
