/*
 * Bundles the system clock, ICU's default locale and an empty time zone.
 */
#include "MorveltApp/Core/History/Tools/SnippetMoment.h"

#include <unicode/locid.h>

namespace morvelt::app {

SnippetMoment SnippetMoment::current() {
  return {std::chrono::system_clock::now(), icu::Locale::getDefault().getName(), {}};
}

}  // namespace morvelt::app
