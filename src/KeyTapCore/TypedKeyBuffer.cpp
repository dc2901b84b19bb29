#include "KeyTapCore/TypedKeyBuffer.h"

#include <fmt/format.h>

namespace morvelt::keytap {

std::vector<TypedKey> TypedKeyBuffer::keys() const {
  return std::vector<TypedKey>(storage_.begin(), storage_.begin() + count_);
}

bool TypedKeyBuffer::push(const TypedKey& key, std::uint64_t generation, std::uint8_t sourceSlot) noexcept {
  if (count_ > 0 && (generation != generation_ || sourceSlot != sourceSlot_)) clear();
  const bool began = count_ == 0;
  if (began) {
    generation_ = generation;
    sourceSlot_ = sourceSlot;
  } else if (count_ >= capacity) {
    overflowed_ = true;
    return false;
  }
  storage_[static_cast<std::size_t>(count_)] = key;
  ++count_;
  return began;
}

std::optional<InvalidationReason> TypedKeyBuffer::pop() noexcept {
  if (count_ == 0) return InvalidationReason::deletedBeyondBuffer();
  --count_;
  storage_[static_cast<std::size_t>(count_)] = TypedKey{};
  return std::nullopt;
}

void TypedKeyBuffer::invalidate(InvalidationReason /*reason*/) noexcept { clear(); }

void TypedKeyBuffer::clear() noexcept {
  for (int i = 0; i < count_; ++i) storage_[static_cast<std::size_t>(i)] = TypedKey{};
  count_ = 0;
  overflowed_ = false;
  generation_ = 0;
  sourceSlot_ = 0;
}

std::optional<InvalidationReason> TypedKeyBuffer::expireIfStale(std::uint64_t now) noexcept {
  if (count_ == 0) return std::nullopt;
  const std::uint64_t last = storage_[static_cast<std::size_t>(count_ - 1)].timestampNS;
  if (now < last || now - last > idleExpiryNS) {
    clear();
    return InvalidationReason::idleExpiry();
  }
  return std::nullopt;
}

bool TypedKeyBuffer::isFresh(std::uint64_t now, std::chrono::nanoseconds maxAge) const noexcept {
  if (count_ == 0) return false;
  const std::uint64_t last = storage_[static_cast<std::size_t>(count_ - 1)].timestampNS;
  if (now < last) return false;
  const auto limit = maxAge.count() < 0 ? 0 : static_cast<std::uint64_t>(maxAge.count());
  return now - last <= limit;
}

std::string TypedKeyBuffer::description() const {
  return fmt::format("TypedKeyBuffer({} keys{}, gen {}, source {})", count_, overflowed_ ? ", overflowed" : "",
                     generation_, sourceSlot_);
}

}  // namespace morvelt::keytap
