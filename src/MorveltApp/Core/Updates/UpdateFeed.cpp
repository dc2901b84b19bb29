/*
 * Checks what comes from outside before the update check relies on it: the feed's address, and the
 * version and page in its JSON answer. `parse` accepts a version by the same `parseVersion` that
 * `compareVersions` uses, so an accepted release can be ordered by its numbers. The page passes
 * the same address test as the feed itself. Bad input comes back as a false result or a `Failure`,
 * in the order JSON, version, page.
 */
#include "MorveltApp/Core/Updates/UpdateFeed.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <utility>
#include <vector>

namespace morvelt::app {
namespace {

struct ParsedVersion {
  std::vector<unsigned long long> numbers;
  bool hasSuffix = false;
};

// Leading "digits(.digits)*", then an optional suffix; nothing when it does not start with a digit.
bool parseVersion(std::string_view text, ParsedVersion& out) {
  std::size_t i = 0;
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0) return false;
  for (;;) {
    unsigned long long value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
      // Tested before each multiplication, so the largest value that can be stored is
      // 10,000,000,000,009 and the arithmetic cannot overflow.
      if (value > 1'000'000'000'000ULL) return false;
      value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0) return false;
    out.numbers.push_back(value);
    // A dot is consumed only when a digit follows. "1.2.3" gives 1, 2, 3 with no suffix, while
    // "1.2." and "1.2-rc1" both give 1, 2 and leave the rest as a suffix.
    if (i < text.size() && text[i] == '.' && i + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0) {
      ++i;
      continue;
    }
    break;
  }
  out.hasSuffix = i < text.size();
  return true;
}

bool hasBlankOrControl(std::string_view text) {
  // Reading bytes as unsigned keeps UTF-8 bytes from 0x80 up from turning negative and being taken
  // for control characters.
  for (const unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool isHttpsAddress(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size() || address.size() > 2048) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  }
  if (hasBlankOrControl(address)) return false;
  const auto rest = address.substr(scheme.size());
  const auto hostEnd = rest.find_first_of("/?#");
  const auto authority = rest.substr(0, hostEnd);
  // No user information: "https://good.example@evil.example/" shows one host and opens another.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  // The port is cut off before the host is tested: "example.org:8443" leaves "example.org", while
  // ":443" leaves nothing and is refused.
  const auto host = authority.substr(
      0, authority.rfind(':') == std::string_view::npos ? authority.size() : authority.rfind(':'));
  return !host.empty() && host.find_first_of("\\") == std::string_view::npos;
}

}  // namespace

std::string_view UpdateFeed::address() noexcept {
#ifdef MORVELT_UPDATE_FEED
  return MORVELT_UPDATE_FEED;
#else
  return {};
#endif
}

bool UpdateFeed::isUsableAddress(std::string_view address) { return isHttpsAddress(address); }

Result<UpdateFeed::Release, UpdateFeed::Failure> UpdateFeed::parse(std::string_view body) {
  // With exceptions switched off, malformed text gives a discarded value instead of throwing.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return fail(Failure::notJSON);
  const auto version = json.find("version");
  ParsedVersion parsed;
  // The order matters: `is_string` must come before `get`, which throws on another type. The later
  // tests bound the free-form suffix, which `parseVersion` accepts unread.
  if (version == json.end() || !version->is_string() || !parseVersion(version->get<std::string>(), parsed) ||
      version->get<std::string>().size() > 64 || hasBlankOrControl(version->get<std::string>())) {
    return fail(Failure::noVersion);
  }
  const auto page = json.find("page");
  if (page == json.end() || !page->is_string() || !isHttpsAddress(page->get<std::string>())) {
    return fail(Failure::unsafePage);
  }
  return Release{version->get<std::string>(), page->get<std::string>()};
}

int UpdateFeed::compareVersions(std::string_view a, std::string_view b) {
  ParsedVersion left;
  ParsedVersion right;
  const bool leftOK = parseVersion(a, left);
  const bool rightOK = parseVersion(b, right);
  // A readable version ranks above an unreadable one, and two unreadable ones are equal.
  if (!leftOK || !rightOK) return static_cast<int>(leftOK) - static_cast<int>(rightOK);
  const auto count = std::max(left.numbers.size(), right.numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = i < left.numbers.size() ? left.numbers[i] : 0;
    const auto y = i < right.numbers.size() ? right.numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  // Only the presence of a suffix counts, not its text: "1.0.0-rc1" and "1.0.0-rc2" compare as
  // equal.
  if (left.hasSuffix != right.hasSuffix) return left.hasSuffix ? -1 : 1;
  return 0;
}

}  // namespace morvelt::app
