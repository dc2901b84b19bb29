/*
 * Checks the installed message catalogs against what gettext returns at run time, and prints a
 * report. The environment supplies the locale folder, the user's language preferences and a
 * resolver around dgettext; the run lists the catalogs by domain, reads them directly and compares
 * each Ukrainian text with the resolver's answer. It also compares placeholders and looks for ids
 * that other languages have and Ukrainian lacks. Each kind of trouble collects notes by domain,
 * and the status is success just when all three lists of notes end up empty.
 */
#include "MorveltApp/Console/LocalisationCheckMode.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "MorveltApp/Console/EngineConsole.h"
#include "MorveltApp/Console/MessageCatalog.h"
#include "Platform/Base/Paths.h"

namespace morvelt::console {
namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

constexpr std::string_view kUkrainian = "uk";
// Caps the lines printed for each kind of trouble in a domain, not the counts: 11 fallbacks print
// 8 lines, and the summary still says 11.
constexpr std::size_t kListed = 8;
constexpr std::size_t kSamples = 3;

// A locale or LANGUAGE entry without its codeset and modifier: "uk_UA.UTF-8@x" → "uk_UA".
std::string languageOf(std::string_view entry) {
  // With neither character present the position is npos, and substr then takes the whole entry.
  const std::size_t cut = entry.find_first_of(".@");
  return std::string(entry.substr(0, cut));
}

// The domains of the program's catalogs, each with the languages that have one; nothing when
// the folder cannot be listed.
std::optional<std::map<std::string, std::set<std::string>>> catalogs(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that cannot be opened gives nothing, while one without matching catalogs gives an
  // empty map. The run reports the two cases with different messages.
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  std::map<std::string, std::set<std::string>> domains;
  std::filesystem::directory_iterator languages(folder, ec);
  if (ec) return std::nullopt;
  for (const auto& language : languages) {
    std::error_code inner;
    const auto messages = language.path() / "LC_MESSAGES";
    // Entries without an LC_MESSAGES folder are not languages of the program and are passed over.
    if (!std::filesystem::is_directory(messages, inner)) continue;
    for (const auto& file : std::filesystem::directory_iterator(messages, inner)) {
      const auto& path = file.path();
      const std::string stem = path.stem().string();
      // A locale folder may be shared with other programs, so the prefix picks out this program's
      // catalogs. The file "uk/LC_MESSAGES/<domain>.mo" adds "uk" to the set kept for that domain.
      if (path.extension() == ".mo" && stem.starts_with(LocalisationCheck::domainPrefix)) {
        domains[stem].insert(language.path().filename().string());
      }
    }
  }
  return domains;
}

std::string catalogFile(const std::string& domain) { return domain + ".mo"; }

std::string placeholderList(const std::vector<std::string>& list) {
  // The dash keeps both sides of the "≠" line visible when a text has no placeholders.
  return list.empty() ? std::string("—") : EngineConsole::joined(list, " ");
}

}  // namespace

LocalisationEnvironment LocalisationEnvironment::system() {
  LocalisationEnvironment environment;
  environment.program = paths::programPath();
  environment.localeDirectory = paths::localeDirectory();
  const std::string folder = environment.localeDirectory.string();
  // Answers as the running program would, through gettext itself. The folder is captured by value
  // because the closure outlives this function.
  environment.resolve = [folder](const std::string& domain, const std::string& id) {
    // Static, so copies of the closure share one lock: binding the domain and looking the message
    // up form one step, and bindings are state of the whole process.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    bindtextdomain(domain.c_str(), folder.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    // dgettext returns the id itself when it finds no translation. The run depends on this to
    // recognise a fallback.
    return std::string(dgettext(domain.c_str(), id.c_str()));
  };
  // gettext leaves messages untranslated in the C locale, whatever LANGUAGE says; otherwise
  // LANGUAGE's list comes first, then the messages locale itself.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const std::string locale = messages != nullptr ? messages : "C";
  // In the C locale the preferences stay empty, so the preferred language comes out as "en" and
  // the run prints its advice on asking for Ukrainian.
  if (locale != "C" && locale != "POSIX") {
    if (const char* language = std::getenv("LANGUAGE"); language != nullptr && *language != '\0') {
      std::string_view list(language);
      while (!list.empty()) {
        const std::size_t colon = list.find(':');
        // Splits at colons and drops empty entries between them: "uk::en_GB" gives "uk" and
        // "en_GB". Without a colon npos makes substr take the whole rest, and the next line ends
        // the loop.
        if (colon != 0) environment.preferences.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
      }
    }
    environment.preferences.push_back(locale);
  }
  return environment;
}

namespace LocalisationCheck {

std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Collects placeholders in order of appearance: "%@ of %lld" gives "%@", "%lld". Near the end
    // of the text compare looks at the bytes that are left, so no length test is needed. The index
    // moves on by one less than the placeholder's length because the loop adds the last step.
    if (text.compare(i, 4, "%lld") == 0) {
      found.emplace_back("%lld");
      i += 3;
    } else if (text.compare(i, 2, "%@") == 0) {
      found.emplace_back("%@");
      i += 1;
    }
  }
  return found;
}

std::string preferred(const std::vector<std::string>& preferences, const std::vector<std::string>& available) {
  const auto has = [&](const std::string& language) {
    return std::find(available.begin(), available.end(), language) != available.end();
  };
  // The order of preferences outweighs an exact match: an entry is tried in full and then by its
  // bare language before the next one is looked at. With "uk_UA.UTF-8" wanted and "en" and "uk"
  // available, "uk_UA" fails and "uk" is chosen.
  for (const auto& entry : preferences) {
    const std::string full = languageOf(entry);
    if (!full.empty() && has(full)) return full;
    const std::string language = full.substr(0, full.find('_'));
    if (!language.empty() && has(language)) return language;
  }
  return "en";
}

}  // namespace LocalisationCheck

int runLocalisationCheck(ConsoleOutput& out, const LocalisationEnvironment& environment) {
  using EngineConsole::joined;
  out.line("програма: " + environment.program.string());
  const auto domains = catalogs(environment.localeDirectory);

  // The languages of the program: English, the language of its message ids, and every one a
  // catalog is installed for.
  std::set<std::string> languageSet{"en"};
  if (domains) {
    // The set removes repeats across domains and keeps the printed languages sorted.
    for (const auto& [domain, languages] : *domains) languageSet.insert(languages.begin(), languages.end());
  }
  const std::vector<std::string> languages(languageSet.begin(), languageSet.end());
  out.line("мови програми: " + joined(languages, ", "));
  const std::string preferred = LocalisationCheck::preferred(environment.preferences, languages);
  out.line("бажана: " + preferred);
  // A prefix test, so "uk_UA.UTF-8" counts as well as "uk". The result just decides whether the
  // advice is printed; the checks below run either way.
  const bool asksUkrainian = std::any_of(environment.preferences.begin(), environment.preferences.end(),
                                         [](const std::string& entry) { return entry.starts_with(kUkrainian); });
  if (!asksUkrainian) {
    // What follows then says only that English was asked for: say how to ask for Ukrainian.
    out.line("  ○ української немає серед бажаних мов, тож кожен текст нижче буде англійською;");
    out.line("    щоб перевірити переклад: LANGUAGE=uk morvelt --l10n-check");
    out.line("    (gettext зважає на LANGUAGE лише за локалі, відмінної від C: LANG=C.UTF-8 чи uk_UA.UTF-8)");
  }

  // Tested after the heading lines, so the program's path and languages are reported even when
  // there is nothing to check.
  if (!domains) {
    out.line("\n✘ каталоги програми не читаються");
    return kFailed;
  }
  if (domains->empty()) {
    out.line("\n✘ жодного каталогу модулів — саме цього разу все було б англійською");
    return kFailed;
  }

  std::size_t compared = 0;
  std::vector<std::string> fallbackNotes;
  std::vector<std::string> placeholderNotes;
  std::vector<std::string> absentNotes;
  for (const auto& [domain, installed] : *domains) {
    // Every catalog of the domain must open, as gettext would have to read it.
    bool opens = true;
    std::optional<MessageCatalog> ukrainian;
    std::set<std::string> elsewhere;  // the ids of the domain's other catalogs
    for (const auto& language : installed) {
      auto catalog = MessageCatalog::read(environment.localeDirectory / language / "LC_MESSAGES" / catalogFile(domain));
      if (!catalog) {
        // The loop goes on but the flag is never set back, so one unreadable catalog in any
        // language rules out the whole domain. Its note in the fallback list then makes the run
        // fail.
        opens = false;
      } else if (language == kUkrainian) {
        ukrainian = std::move(catalog).value();
      } else {
        for (const auto& [id, message] : catalog.value().messages()) elsewhere.insert(id);
      }
    }
    if (!opens) {
      fallbackNotes.push_back(catalogFile(domain) + ": не відкривається");
      continue;
    }
    // A domain without Ukrainian messages is mentioned and skipped. It adds no note, so by itself
    // it does not change the status.
    if (!ukrainian || ukrainian->messages().empty()) {
      out.line("\n" + domain + ": українського каталогу немає — пропущено");
      continue;
    }

    const auto& messages = ukrainian->messages();
    std::vector<std::string> fallbacks;  // in ascending order, as the map keeps them
    std::vector<std::string> mismatched;
    for (const auto& [id, message] : messages) {
      const std::string& text = message.forms.empty() ? id : message.forms.front();
      // A translation equal to its id cannot be told from a fallback, since gettext would return
      // the same text in both cases. Such messages are neither counted nor resolved.
      if (text != id) {
        ++compared;
        if (environment.resolve(domain, id) == id) fallbacks.push_back(id);
      }
      // Every form must carry the id's placeholders (a plural's, those of its plural id), in order.
      const auto wanted = LocalisationCheck::placeholders(message.plural ? *message.plural : id);
      for (const auto& form : message.forms) {
        // The order matters as well as the set: for "%@ of %lld", a form with "%lld" before "%@"
        // is a mismatch. Leaving the loop at the first bad form records an id once, so the count
        // is of messages, not forms.
        if (LocalisationCheck::placeholders(form) != wanted) {
          mismatched.push_back(id);
          break;
        }
      }
    }

    out.line("\n" + domain + ": " + std::to_string(messages.size()) + " ключів, " + std::to_string(fallbacks.size()) +
             " не знайдено");
    if (!fallbacks.empty()) {
      for (std::size_t i = 0; i < fallbacks.size() && i < kListed; ++i) out.line("    ✘ " + fallbacks[i]);
      fallbackNotes.push_back(domain + ": " + std::to_string(fallbacks.size()));
    } else {
      std::size_t shown = 0;
      for (const auto& [id, message] : messages) {
        // Prints up to three samples and stops at the fourth message. They appear when the domain
        // has no fallbacks, as a glimpse of the translations.
        if (shown++ == kSamples) break;
        out.line("    " + id + " → " + (message.forms.empty() ? id : message.forms.front()));
      }
    }
    for (std::size_t i = 0; i < mismatched.size() && i < kListed; ++i) {
      // The iterator is used without a test because the mismatched ids were taken from this same
      // map.
      const auto& message = messages.find(mismatched[i])->second;
      std::vector<std::string> forms;
      for (const auto& form : message.forms) forms.push_back(placeholderList(LocalisationCheck::placeholders(form)));
      out.line("    ✘ формат «" + mismatched[i] + "»: " +
               placeholderList(LocalisationCheck::placeholders(message.plural ? *message.plural : mismatched[i])) +
               " ≠ " + joined(forms, " | "));
    }
    if (!mismatched.empty()) placeholderNotes.push_back(domain + ": " + std::to_string(mismatched.size()));

    // Every id another language translates must be in the Ukrainian catalog too.
    std::vector<std::string> absent;
    // Works in one direction: an id found just in the Ukrainian catalog is not reported. The ids
    // come from a set, so the printed ones are the first in ascending order.
    for (const auto& id : elsewhere) {
      if (!messages.contains(id)) absent.push_back(id);
    }
    for (std::size_t i = 0; i < absent.size() && i < kListed; ++i) out.line("    ✘ немає в українському: " + absent[i]);
    if (!absent.empty()) absentNotes.push_back(domain + ": " + std::to_string(absent.size()));
  }

  out.line("\nперевірено значень: " + std::to_string(compared));
  // Missing ids and wrong placeholders fail the run just as fallbacks do, and the lines below name
  // the domains concerned for each kind.
  if (fallbackNotes.empty() && placeholderNotes.empty() && absentNotes.empty()) {
    out.line("✔ усе відповідає українською");
    return kRan;
  }
  if (!fallbackNotes.empty()) out.line("✘ англійською попри переклад — " + joined(fallbackNotes, ", "));
  if (!placeholderNotes.empty()) {
    out.line("✘ заповнювачі перекладу не ті, що в оригіналі — " + joined(placeholderNotes, ", "));
  }
  if (!absentNotes.empty()) out.line("✘ українському каталогу бракує ключів — " + joined(absentNotes, ", "));
  return kFailed;
}

}  // namespace morvelt::console
