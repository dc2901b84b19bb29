#pragma once
// The keys of the word being typed, as the tap collects them: at most 64, stamped with the
// front-application generation and input-source slot the word began under, dropped after
// 8 seconds without a key. Fixed storage: pushing, popping and dropping never allocate.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KeyTapCore/Classify.h"

namespace morvelt::keytap {

class TypedKeyBuffer {
 public:
  static constexpr int capacity = 64;
  static constexpr std::uint64_t idleExpiryNS = 8'000'000'000ULL;

  TypedKeyBuffer() = default;

  [[nodiscard]] int count() const noexcept { return count_; }
  [[nodiscard]] bool overflowed() const noexcept { return overflowed_; }
  [[nodiscard]] std::uint64_t generation() const noexcept { return generation_; }
  [[nodiscard]] std::uint8_t sourceSlot() const noexcept { return sourceSlot_; }
  // A copy of the word's keys in typing order.
  [[nodiscard]] std::vector<TypedKey> keys() const;
  // The stored keys without copying.
  [[nodiscard]] const TypedKey* data() const noexcept { return storage_.data(); }
  [[nodiscard]] bool isCorrectable() const noexcept { return count_ > 0 && !overflowed_; }

  // Appends a key; true when it began a new word. A key under another generation or
  // input-source slot first drops the word it would have joined.
  bool push(const TypedKey& key, std::uint64_t generation, std::uint8_t sourceSlot) noexcept;
  // Removes the last key; deletedBeyondBuffer when there was none.
  std::optional<InvalidationReason> pop() noexcept;
  // Drops the word.
  void invalidate(InvalidationReason reason) noexcept;
  // Drops a word whose last key is more than 8 s old (or in the future) and says so.
  std::optional<InvalidationReason> expireIfStale(std::uint64_t now) noexcept;
  [[nodiscard]] bool isFresh(std::uint64_t now, std::chrono::nanoseconds maxAge) const noexcept;

  // "TypedKeyBuffer(3 keys, gen 7, source 2)".
  [[nodiscard]] std::string description() const;

 private:
  void clear() noexcept;

  std::array<TypedKey, capacity> storage_{};
  int count_ = 0;
  bool overflowed_ = false;
  std::uint64_t generation_ = 0;
  std::uint8_t sourceSlot_ = 0;
};

}  // namespace morvelt::keytap
