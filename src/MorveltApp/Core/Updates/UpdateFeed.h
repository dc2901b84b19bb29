#pragma once
// The update feed: a small JSON document at an HTTPS address fixed when the program is built
// (cmake -DMORVELT_UPDATE_FEED=https://...), naming the newest release and the web page that
// offers it:
//
//   {"version": "0.2.0", "page": "https://example.org/morvelt/0.2.0"}
//
// A check only compares versions and shows the page's link: nothing is downloaded or run.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Base/Result.h"

namespace morvelt::app {

struct UpdateFeed {
  UpdateFeed() = delete;

  // The feed address of this build; empty when the build has none (updates then come with the
  // system's packages).
  [[nodiscard]] static std::string_view address() noexcept;

  // Answers larger than this are not read.
  static constexpr std::size_t maximumSize = 64 * 1024;

  struct Release {
    std::string version;
    std::string page;  // an https address with a host
    friend bool operator==(const Release&, const Release&) = default;
  };

  enum class Failure : std::uint8_t {
    notJSON,     // not a JSON object
    noVersion,   // "version" missing, empty or not a version (digits and dots first)
    unsafePage,  // "page" missing or not an https address with a host
  };

  [[nodiscard]] static Result<Release, Failure> parse(std::string_view body);

  // Whether a feed address can be used: https with a host, no blanks or control characters.
  [[nodiscard]] static bool isUsableAddress(std::string_view address);

  // Compares dotted versions number by number ("0.10.0" is newer than "0.9.2"; a missing
  // number counts as 0); at equal numbers a version with a suffix ("1.0.0-rc1") is older than
  // one without. Negative, zero or positive like a three-way comparison.
  [[nodiscard]] static int compareVersions(std::string_view a, std::string_view b);
};

}  // namespace morvelt::app
