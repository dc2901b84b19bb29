#pragma once
// The web search engine of the history panel, stored in "search-engine.v1" by its raw value.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvelt::app {

enum class SearchEngine : std::uint8_t { google, duckDuckGo, bing };

// In the order the settings window offers them.
inline constexpr std::array<SearchEngine, 3> allSearchEngines{SearchEngine::google, SearchEngine::duckDuckGo,
                                                              SearchEngine::bing};

// "google", "duckDuckGo", "bing".
[[nodiscard]] constexpr std::string_view rawValue(SearchEngine engine) noexcept {
  switch (engine) {
    case SearchEngine::google: return "google";
    case SearchEngine::duckDuckGo: return "duckDuckGo";
    case SearchEngine::bing: return "bing";
  }
  return "";
}

// Exactly one of the three raw values, or nothing.
[[nodiscard]] constexpr std::optional<SearchEngine> searchEngine(std::string_view raw) noexcept {
  for (SearchEngine engine : allSearchEngines) {
    if (rawValue(engine) == raw) return engine;
  }
  return std::nullopt;
}

// The engine's proper name ("DuckDuckGo"); not translated.
[[nodiscard]] constexpr std::string_view displayName(SearchEngine engine) noexcept {
  switch (engine) {
    case SearchEngine::google: return "Google";
    case SearchEngine::duckDuckGo: return "DuckDuckGo";
    case SearchEngine::bing: return "Bing";
  }
  return "";
}

}  // namespace morvelt::app
