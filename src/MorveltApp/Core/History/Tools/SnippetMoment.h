#pragma once
// When and where a snippet is rendered: the moment its date and time placeholders show, and
// the locale and time zone they are written in (by ICU name; an empty zone is the system's).

#include <chrono>
#include <string>

namespace morvelt::app {

struct SnippetMoment {
  std::chrono::system_clock::time_point now;
  std::string locale;
  std::string timeZone;

  // Now, in the user's locale and the system's time zone.
  static SnippetMoment current();
};

}  // namespace morvelt::app
