#pragma once
// The desktop's opener for the web search: hands an http or https address to the desktop's
// browser through Qt (never a shell), after a strict parse.

#include "MorveltApp/Core/History/WebSearch.h"

namespace morvelt::ui {

struct DesktopUrlOpener {
  // The opener to give `WebSearch::open`; an address that does not parse strictly as an http
  // or https address with a host is not opened.
  static app::UrlOpener make();
};

}  // namespace morvelt::ui
