#include "Platform/Base/Localization.h"

#include "Platform/Base/Paths.h"

#include <libintl.h>

#include <mutex>
#include <set>

namespace morvelt::l10n {
namespace {

void bindOnce(const char* domain) {
  static std::mutex mutex;
  static std::set<std::string> bound;
  std::lock_guard lock(mutex);
  if (bound.insert(domain).second) {
    bindtextdomain(domain, paths::localeDirectory().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
  }
}

}  // namespace

std::string localized(const char* domain, const char* english) {
  bindOnce(domain);
  return dgettext(domain, english);
}

std::string format(std::string_view pattern, std::initializer_list<Arg> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 4, "%lld") == 0 && next != args.end()) {
      if (const auto* n = std::get_if<long long>(&*next)) out += std::to_string(*n);
      else out += std::get<std::string>(*next);
      ++next;
      i += 4;
    } else if (pattern.compare(i, 2, "%@") == 0 && next != args.end()) {
      if (const auto* s = std::get_if<std::string>(&*next)) out += *s;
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

std::string localizedFormat(const char* domain, const char* englishPattern, std::initializer_list<Arg> args) {
  return format(localized(domain, englishPattern), args);
}

}  // namespace morvelt::l10n
