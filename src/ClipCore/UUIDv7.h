#pragma once
// Time-ordered item identifiers (RFC 9562 version 7) that keep rising when the clock stands
// still or goes back.

#include <array>
#include <cstdint>
#include <string>

namespace morvelt::clip::UUIDv7 {

using UUID = std::array<std::uint8_t, 16>;

class Generator {
 public:
  // A generator with a fresh salt from the secure random source.
  Generator();
  // A generator with a given salt (tests).
  explicit Generator(std::uint64_t salt) : salt_(salt) {}

  // The next identifier at `milliseconds` since 1970.
  UUID next(std::uint64_t milliseconds);
  // The same at the current wall-clock time (a clock before 1970 counts as 0).
  UUID next();

  [[nodiscard]] std::uint64_t lastMilliseconds() const noexcept { return lastMilliseconds_; }
  [[nodiscard]] std::uint16_t counter() const noexcept { return counter_; }
  [[nodiscard]] std::uint64_t salt() const noexcept { return salt_; }

 private:
  std::uint64_t lastMilliseconds_ = 0;
  std::uint16_t counter_ = 0;
  std::uint64_t salt_ = 0;
};

// An identifier's timestamp (bytes 0 to 5, most significant first).
std::uint64_t milliseconds(const UUID& id) noexcept;

// The canonical 36-character form in lower case.
std::string text(const UUID& id);

}  // namespace morvelt::clip::UUIDv7
