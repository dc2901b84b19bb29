#pragma once
// The web search engine the user chose for the history panel's web search (setting
// "search-engine.v1", stored by its raw value; a missing or unknown value means google).

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace morvelt::app {

enum class SearchEngine : std::uint8_t { google, duckDuckGo, bing };

// In the order the settings window offers them.
inline constexpr std::array<SearchEngine, 3> allSearchEngines{SearchEngine::google, SearchEngine::duckDuckGo,
                                                              SearchEngine::bing};

// "google", "duckDuckGo", "bing" (also the case names the log writes).
std::string_view rawValue(SearchEngine engine) noexcept;
// Exactly one of the three raw values; nothing otherwise.
std::optional<SearchEngine> searchEngine(std::string_view raw) noexcept;
// "Google", "DuckDuckGo", "Bing": proper names, never translated.
std::string_view displayName(SearchEngine engine) noexcept;

inline std::ostream& operator<<(std::ostream& os, SearchEngine e) { return os << rawValue(e); }

}  // namespace morvelt::app
