/*
 * Looks English texts up in gettext catalogs, binding each domain on first use, and then fills the
 * placeholders of the translated pattern. The language follows the process's locale and LANGUAGE
 * variable, which LanguageScope replaces for a time and then restores.
 */
#include "Platform/Base/Localization.h"

#include "Platform/Base/Paths.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace morvelt::l10n {
namespace {

void bindOnce(const char* domain) {
  static std::mutex mutex;
  static std::set<std::string> bound;
  std::lock_guard lock(mutex);
  // The insertion succeeds only the first time a domain is seen, so later lookups skip the
  // binding.
  if (bound.insert(domain).second) {
    bindtextdomain(domain, paths::localeDirectory().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
  }
}

// Fills "%lld" and "%@" in order from [next, end).
std::string fill(std::string_view pattern, const Arg* next, const Arg* end) {
  std::string out;
  out.reserve(pattern.size() + 16);
  // One pass over the pattern: inserted text is not scanned again, so an argument containing "%@"
  // stays as it is. Placeholders left without an argument are copied literally, and spare
  // arguments are ignored.
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 4, "%lld") == 0 && next != end) {
      // An argument of the other type is still inserted, as text, and uses up its placeholder.
      if (const auto* n = std::get_if<long long>(next)) out += std::to_string(*n);
      else out += std::get<std::string>(*next);
      ++next;
      i += 4;
    } else if (pattern.compare(i, 2, "%@") == 0 && next != end) {
      if (const auto* s = std::get_if<std::string>(next)) out += *s;
      else out += std::to_string(std::get<long long>(*next));
      ++next;
      i += 2;
    } else {
      out.push_back(pattern[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string localized(const char* domain, const char* english) {
  bindOnce(domain);
  return dgettext(domain, english);
}

std::string format(std::string_view pattern, std::initializer_list<Arg> args) {
  return fill(pattern, args.begin(), args.end());
}

std::string localizedFormat(const char* domain, const char* englishPattern, std::initializer_list<Arg> args) {
  // The lookup comes first because the catalog is keyed by the unfilled pattern.
  return format(localized(domain, englishPattern), args);
}

std::string localizedCount(const char* domain, const char* singular, const char* plural, long long count,
                           std::initializer_list<Arg> args) {
  bindOnce(domain);
  // The plural rule sees the count's magnitude; gettext takes it as an unsigned long.
  const unsigned long n = count < 0 ? 0UL - static_cast<unsigned long>(count) : static_cast<unsigned long>(count);
  const std::string pattern = dngettext(domain, singular, plural, n);
  // The signed count goes in front of the other arguments: -1 picks the form for 1 but is printed
  // as "-1".
  std::vector<Arg> all{count};
  all.insert(all.end(), args.begin(), args.end());
  return fill(pattern, all.data(), all.data() + all.size());
}

std::string interfaceLanguage() {
  // Cuts territory, encoding and modifier: "uk_UA.UTF-8" gives "uk".
  const auto languageOf = [](std::string_view name) { return name.substr(0, name.find_first_of("_.@")); };
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  const std::string_view locale = current != nullptr ? current : "C";
  if (locale == "C" || locale == "POSIX") return "en";
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::string_view entry = rest.substr(0, rest.find(':'));
      // The last entry has no colon after it, so the step is capped at what is left.
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      const auto language = languageOf(entry);
      // The first language with texts wins: "de:uk:en" skips "de" and gives "uk".
      if (language == "uk") return "uk";
      if (language == "en") return "en";
    }
  }
  return languageOf(locale) == "uk" ? "uk" : "en";
}

LanguageScope::LanguageScope(const char* language) {
  if (const char* before = std::getenv("LANGUAGE"); before != nullptr) language_ = before;
  const char* locale = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because later setlocale calls may overwrite the string returned here.
  locale_ = locale != nullptr ? locale : "C";
  ::setenv("LANGUAGE", language, 1);
  // gettext forgets what it looked up only when the locale changes: setting the same one again
  // would keep answering in the old language.
  std::setlocale(LC_ALL, "C");
  ok_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
}

LanguageScope::~LanguageScope() {
  if (language_) {
    ::setenv("LANGUAGE", language_->c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
  // Passing through "C" makes the locale change even when the saved one is C.UTF-8, so gettext
  // drops the scope's answers.
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_ALL, locale_.c_str());
}

}  // namespace morvelt::l10n
