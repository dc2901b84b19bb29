/*
 * Turns a text into an address and guards the opening of it. A text is first tried as a link,
 * which is split into authority, path, query and fragment, each checked or escaped by its own
 * helper; when that fails, the text becomes a percent-encoded query. Opening runs the address
 * through the link check again and demands the identical string. That works because normalising is
 * stable: a second pass changes nothing, and generated search addresses already have that form.
 * Changes to the escaping rules must keep this property.
 */
#include "MorveltApp/Core/History/WebSearch.h"

#include <unicode/uidna.h>

#include <memory>
#include <vector>

#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isAsciiAlpha(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) noexcept { return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isUnreserved(char c) noexcept {
  return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelimiter(char c) noexcept {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}
// Folds ASCII letters only, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Takes an unsigned byte because a negative char would give a negative index after the shift. Byte
// 0x2B becomes "%2B".
void appendEscaped(std::string& out, unsigned char byte) {
  out += '%';
  out += hexDigits[byte >> 4];
  out += hexDigits[byte & 0x0F];
}

// Whether the text holds white space, a line break or a control character anywhere.
bool hasSpaceOrControl(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t scalar = unicode::decodeNext(text, pos);
    // Covers the control characters below 0x20, then 0x7F and the range up to 0x9F.
    if (unicode::isWhitespace(scalar) || scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return true;
  }
  return false;
}

// The pieces between white-space runs, joined with single spaces.
std::string collapsed(std::string_view text) {
  std::string out;
  bool pendingSpace = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t scalar = unicode::decodeNext(text, pos);
    if (unicode::isWhitespace(scalar)) {
      // A space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish: "  a \n b " gives "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out.append(text.substr(start, pos - start));
  }
  return out;
}

// Path, query or fragment: characters that belong there stay, an escape "%XX" stays, every
// other byte is escaped. `extra` are the delimiters allowed besides the path characters.
std::string normalisedPart(std::string_view part, std::string_view extra) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    // Only the "%" is copied here; its two digits pass as unreserved characters in the next
    // rounds. A "%" without two digits is escaped, so "100%" becomes "100%25", which a second pass
    // leaves alone.
    if (c == '%' && i + 2 < part.size() && isHexDigit(part[i + 1]) && isHexDigit(part[i + 2])) {
      out += c;
      continue;
    }
    if (isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/' ||
        (c != '%' && extra.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      appendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

// The user part before "@": unreserved, sub-delimiters, ":" and escapes only.
bool isValidUserInfo(std::string_view info) {
  for (std::size_t i = 0; i < info.size(); ++i) {
    const char c = info[i];
    if (c == '%') {
      if (i + 2 >= info.size() || !isHexDigit(info[i + 1]) || !isHexDigit(info[i + 2])) return false;
      i += 2;
    } else if (!isUnreserved(c) && !isSubDelimiter(c) && c != ':') {
      return false;
    }
  }
  return true;
}

bool isValidPort(std::string_view port) {
  // Five digits at most keep the sum far from overflow; 65536 is still refused by the range test
  // at the end. An empty port passes as 0.
  if (port.size() > 5) return false;
  unsigned value = 0;
  for (const char c : port) {
    if (!isAsciiDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// An IPv6 literal's inside: hexadecimal digits, colons and the dots of an embedded IPv4.
bool isValidIPv6(std::string_view inside) {
  // The shortest literal is "::".
  if (inside.size() < 2) return false;
  bool colon = false;
  for (const char c : inside) {
    if (c == ':') {
      colon = true;
    } else if (!isHexDigit(c) && c != '.') {
      return false;
    }
  }
  return colon;
}

// A DNS name in ASCII: labels of letters, digits, "-" and "_", separated by single dots (a
// final dot allowed).
bool isValidAsciiHost(std::string_view host) {
  // 253 characters, plus one for the final dot.
  if (host.empty() || host.size() > 253 + 1) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    if (c == '.') {
      // An empty label is refused, which rules out ".a" and "a..b", while "a." passes because
      // nothing follows its dot.
      if (label == 0) return false;
      label = 0;
    } else if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '_') {
      if (++label > 63) return false;
    } else {
      return false;
    }
  }
  return host.size() > 1 || label > 0;
}

// The ASCII form of an international host name, or nothing when it is not a valid one.
std::optional<std::string> asciiHost(std::string_view host) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status), &uidna_close);
  // A null pointer is never passed to the deleter, so a failed open needs no cleanup.
  if (U_FAILURE(status) || !idna) return std::nullopt;
  // Should the name outgrow this buffer, ICU reports an overflow as a failure status and the host
  // is refused.
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), out.data(),
                                                static_cast<int32_t>(out.size()), &info, &status);
  // ICU reports faults in the name itself through the info's errors, not through the status, so
  // both have to be checked.
  if (U_FAILURE(status) || info.errors != 0 || length <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  // The mapping can turn a full-width character into plain ASCII such as "/", which would move the
  // end of the host; this check refuses such names.
  if (!isValidAsciiHost(out)) return std::nullopt;
  return out;
}

// The authority (user part, host, port) in the form to open, or nothing when it is malformed.
std::optional<std::string> normalisedAuthority(std::string_view authority) {
  std::string out;
  // The last "@" ends the user part. In "a@b@c" the user part is then "a@b", which is refused
  // because "@" is not allowed in it.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    if (!isValidUserInfo(info)) return std::nullopt;
    out.append(info);
    out += '@';
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::optional<std::string_view> port;
  // Brackets are handled first because the colons inside them are not port separators: "[::1]:80"
  // gives host "[::1]" and port "80".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || !isValidIPv6(authority.substr(1, close - 1))) return std::nullopt;
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
    out.append(host);
  } else {
    // Splits at the first colon, so "a:1:2" leaves the port "1:2", which fails the digit test.
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    bool ascii = true;
    for (const char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      if (!isValidAsciiHost(host)) return std::nullopt;
      out.append(host);
    } else {
      const auto converted = asciiHost(host);
      if (!converted) return std::nullopt;
      out += *converted;
    }
  }
  if (port) {
    if (!isValidPort(*port)) return std::nullopt;
    out += ':';
    out.append(*port);
  }
  return out;
}

}  // namespace

std::string_view WebSearch::searchPage(SearchEngine engine) noexcept {
  switch (engine) {
    case SearchEngine::google: return "https://www.google.com/search?q=";
    case SearchEngine::duckDuckGo: return "https://duckduckgo.com/?q=";
    case SearchEngine::bing: return "https://www.bing.com/search?q=";
  }
  // Reached only by a value outside the enumeration.
  return "https://www.google.com/search?q=";
}

std::string WebSearch::percentEncoded(std::string_view text) {
  std::string out;
  // Three bytes per input byte is the worst case, so the string never grows again.
  out.reserve(text.size() * 3);
  for (const char c : text) {
    if (isUnreserved(c)) {
      out += c;
    } else {
      appendEscaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::optional<std::string> WebSearch::webLink(std::string_view text) {
  // The encoding is checked before the scan for spaces decodes the text.
  if (text.empty() || !unicode::isValidUtf8(text) || hasSpaceOrControl(text)) return std::nullopt;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  // Without a delimiter the position is npos and the whole rest is the authority.
  const auto authorityEnd = rest.find_first_of("/?#");
  const auto authority = normalisedAuthority(rest.substr(0, authorityEnd));
  if (!authority) return std::nullopt;
  rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  std::string_view fragment;
  bool hasFragment = false;
  // The fragment is cut off before the query is looked for, since a "?" after "#" belongs to the
  // fragment: in "/x#y?z" there is no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    hasFragment = true;
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  bool hasQuery = false;
  if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    hasQuery = true;
    rest = rest.substr(0, mark);
  }

  // The scheme keeps its letter case; lowering it would make an otherwise unchanged address fail
  // the comparison when opening.
  std::string out(scheme);
  out += "://";
  out += *authority;
  out += normalisedPart(rest, "");
  // The flags tell an empty query or fragment from a missing one, so a bare trailing "?" or "#"
  // survives.
  if (hasQuery) out += '?' + normalisedPart(query, "?");
  if (hasFragment) out += '#' + normalisedPart(fragment, "?");
  return out;
}

std::optional<std::string> WebSearch::url(std::string_view text, SearchEngine engine) {
  if (!unicode::isValidUtf8(text)) return std::nullopt;
  const std::string_view trimmedText = unicode::trimmed(text);
  if (trimmedText.empty()) return std::nullopt;
  if (auto link = webLink(trimmedText)) return link;

  std::string query = collapsed(trimmedText);
  // Cuts between grapheme clusters, so no character is split, and after collapsing, so a run of
  // spaces counts once.
  query.resize(unicode::graphemePrefixBytes(query, maximumQueryLength));
  // The cut can fall right after a space, which is trimmed here.
  const std::string_view cut = unicode::trimmed(query);
  if (cut.empty()) return std::nullopt;
  return std::string(searchPage(engine)) + percentEncoded(cut);
}

bool WebSearch::open(const std::string& address, const UrlOpener& opener) {
  if (!opener) return false;
  const auto link = webLink(address);
  // Refuses an address that normalising would alter, such as one with an unescaped "é" in its
  // path, instead of opening the altered form.
  if (!link || *link != address) return false;
  opener(address);
  return true;
}

}  // namespace morvelt::app
