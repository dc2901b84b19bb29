/*
 * Switches give an engine its stored and shown names; the way back compares a text with rawValue()
 * of the engines in allSearchEngines, so both directions share one spelling.
 */
#include "MorveltApp/Core/History/SearchEngine.h"

namespace morvelt::app {

std::string_view rawValue(SearchEngine engine) noexcept {
  switch (engine) {
    case SearchEngine::google: return "google";
    case SearchEngine::duckDuckGo: return "duckDuckGo";
    case SearchEngine::bing: return "bing";
  }
  return "google";
}

std::optional<SearchEngine> searchEngine(std::string_view raw) noexcept {
  for (const SearchEngine engine : allSearchEngines) {
    // Byte-for-byte comparison: "duckduckgo" or "Google" gives nothing.
    if (rawValue(engine) == raw) return engine;
  }
  return std::nullopt;
}

std::string_view displayName(SearchEngine engine) noexcept {
  switch (engine) {
    case SearchEngine::google: return "Google";
    case SearchEngine::duckDuckGo: return "DuckDuckGo";
    case SearchEngine::bing: return "Bing";
  }
  return "Google";
}

}  // namespace morvelt::app
