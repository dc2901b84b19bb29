/*
 * Builds identifiers from a 48-bit time, a 12-bit counter and random bytes mixed with the
 * generator's salt, and reads the time back. The stored time ignores a clock that steps back, and
 * the counter then keeps the order. next() changes both without a lock, so threads sharing a
 * generator must take turns.
 */
#include "ClipCore/UUIDv7.h"

#include <chrono>

#include "Platform/Base/Crypto.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::clip::UUIDv7 {

Generator::Generator() {
  std::array<std::uint8_t, 8> bytes{};
  // A failed draw leaves the salt zero: identifiers stay unique through time and counter.
  if (!crypto::randomBytes(bytes)) bytes.fill(0);
  for (std::uint8_t b : bytes) salt_ = (salt_ << 8) | b;
}

UUID Generator::next(std::uint64_t milliseconds) {
  const std::uint64_t t = milliseconds & 0xFFFF'FFFF'FFFFull;
  if (lastMilliseconds_ < t) {
    lastMilliseconds_ = t;
    counter_ = 0;
  } else if (counter_ < 4095) {
    ++counter_;
  } else {
    // The counter is full, so the time is borrowed from the future: after 1000 with counter 4095
    // comes 1001 with counter 0.
    ++lastMilliseconds_;
    counter_ = 0;
  }
  std::array<std::uint8_t, 8> random{};
  if (!crypto::randomBytes(random)) random.fill(0);
  UUID id{};
  for (int i = 0; i < 6; ++i)
    id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(lastMilliseconds_ >> (40 - 8 * i));
  // The high half is the version; counter 0x123 gives the bytes 0x71 and 0x23.
  id[6] = static_cast<std::uint8_t>(0x70 | ((counter_ >> 8) & 0x0F));
  id[7] = static_cast<std::uint8_t>(counter_ & 0xFF);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto saltByte = static_cast<std::uint8_t>(salt_ >> (56 - 8 * i));
    id[8 + i] = static_cast<std::uint8_t>(random[i] ^ saltByte);
  }
  id[8] = static_cast<std::uint8_t>(0x80 | (id[8] & 0x3F));
  return id;
}

UUID Generator::next() {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return next(now < 0 ? 0 : static_cast<std::uint64_t>(now));
}

std::uint64_t milliseconds(const UUID& id) noexcept {
  std::uint64_t ms = 0;
  for (std::size_t i = 0; i < 6; ++i) ms = (ms << 8) | id[i];
  return ms;
}

std::string text(const UUID& id) { return Uuid{id}.lowercased(); }

}  // namespace morvelt::clip::UUIDv7
