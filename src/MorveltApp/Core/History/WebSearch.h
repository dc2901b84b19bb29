#pragma once
// The web search of a history item's text: the address handed to the desktop's browser. A
// text that is itself an http or https link is opened as that link; anything else is searched
// with the engine the user chose. Opening goes through a `UrlOpener` (the application's is the
// desktop's URL handler, never a shell), and only for addresses this file vouches for.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/History/SearchEngine.h"

namespace morvelt::app {

// Hands an address to the default browser.
using UrlOpener = std::function<void(const std::string& address)>;

class WebSearch final {
 public:
  WebSearch() = delete;

  // The most characters (grapheme clusters) of a query.
  static constexpr std::size_t maximumQueryLength = 500;

  // The address to open for a text: nothing for a text that is blank (or not UTF-8); the link
  // itself for a text that is one http or https link (see `webLink`); otherwise the engine's
  // search page with the text, its white-space runs collapsed to single spaces and cut to 500
  // characters, percent-encoded as the query "q" (a space is %20, "+" is %2B).
  static std::optional<std::string> url(std::string_view text, SearchEngine engine);

  // A text that is one web link, in the form to open: the scheme http or https (any letter
  // case), "//", a host (a DNS name, an IP address, or an international name in its ASCII
  // form), an optional port and user part; path, query and fragment with every character that
  // does not belong there percent-encoded (an address that needs none comes back unchanged).
  // Nothing for anything else: other schemes, white space or control characters, a missing or
  // malformed host or port.
  static std::optional<std::string> webLink(std::string_view text);

  // The engine's search page, up to and including "q=".
  static std::string_view searchPage(SearchEngine engine) noexcept;

  // Every byte outside the unreserved characters of RFC 3986 (A–Z a–z 0–9 - . _ ~) as %XX.
  static std::string percentEncoded(std::string_view text);

  // Opens the address when it is a web link in its own form (`webLink` gives it back
  // unchanged); true when it was handed to the opener.
  static bool open(const std::string& address, const UrlOpener& opener);
};

}  // namespace morvelt::app
