#pragma once
// The desktop's opener for the web search: hands an http or https address to the desktop's
// browser through Qt (never a shell), after a strict parse.

#include <optional>
#include <string>

#include <QUrl>

#include "MorveltApp/Core/History/WebSearch.h"

namespace morvelt::ui {

struct DesktopUrlOpener {
  // The opener to give `WebSearch::open`.
  static app::UrlOpener make();
  // The address as the browser gets it: only one that parses strictly as an http or https
  // address with a host; nothing for anything else.
  static std::optional<QUrl> accepted(const std::string& address);
};

}  // namespace morvelt::ui
