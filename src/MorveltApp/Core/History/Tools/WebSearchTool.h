#pragma once
// Searching the web for a history item's text, once the text arrived: refused ("Only text can
// be searched", "Nothing to search"), dropped (the panel closed meanwhile), or the address to
// open with its log record. The panel then writes the record, closes (reason escape) and hands
// the address to `WebSearch::open`, which opens only http and https addresses in their checked
// form, through the desktop's opener and never a shell.

#include <optional>
#include <string>

#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"
#include "MorveltApp/Core/Log/LogLine.h"

namespace morvelt::app {

class WebSearchTool final {
 public:
  WebSearchTool() = delete;

  struct Search {
    std::string address;
    LogLine log;  // "web.search engine=google graphemes=12": the shape of the text, never the text
  };

  static ToolStep<Search> searched(const std::optional<std::string>& text, bool dismissed, SearchEngine engine);
};

}  // namespace morvelt::app
