#include "Platform/Linux/Desktop/OwnEventRecord.h"

namespace morvelt::linux_desktop {

void OwnEventRecord::record(std::uint16_t keyCode, Kind kind, std::int64_t userData, std::uint64_t postedAtNS,
                            std::uint16_t device) noexcept {
  const std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed);
  Slot& slot = slots_[n % capacity];
  const auto seq = static_cast<std::uint32_t>(n);
  slot.meta.store(pack(seq, keyCode, kind, writing), std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  slot.userData.store(userData, std::memory_order_relaxed);
  slot.postedAt.store(postedAtNS, std::memory_order_relaxed);
  slot.device.store(device, std::memory_order_relaxed);
  slot.meta.store(pack(seq, keyCode, kind, ready), std::memory_order_release);
}

std::optional<std::int64_t> OwnEventRecord::claim(std::uint16_t keyCode, Kind kind, std::uint64_t seenAtNS,
                                                  std::uint16_t device) noexcept {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Slot* best = nullptr;
    std::uint64_t bestMeta = 0;
    std::uint64_t bestTime = 0;
    std::int64_t bestData = 0;
    for (Slot& slot : slots_) {
      const std::uint64_t meta = slot.meta.load(std::memory_order_acquire);
      if ((meta & 0xFF) != ready || ((meta >> 16) & 0xFFFF) != keyCode ||
          ((meta >> 8) & 0xFF) != static_cast<std::uint8_t>(kind)) {
        continue;
      }
      const std::int64_t data = slot.userData.load(std::memory_order_relaxed);
      const std::uint64_t posted = slot.postedAt.load(std::memory_order_relaxed);
      const std::uint16_t through = slot.device.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (slot.meta.load(std::memory_order_relaxed) != meta) continue;  // rewritten meanwhile
      if (through != device) continue;
      if (posted > seenAtNS + matchWindowNS || seenAtNS > posted + matchWindowNS) continue;
      if (best == nullptr || posted < bestTime) {
        best = &slot;
        bestMeta = meta;
        bestTime = posted;
        bestData = data;
      }
    }
    if (best == nullptr) return std::nullopt;
    // The sequence in the meta word makes the claim fail if the slot was reused meanwhile.
    std::uint64_t expected = bestMeta;
    if (best->meta.compare_exchange_strong(expected, (bestMeta & ~std::uint64_t{0xFF}) | claimed,
                                           std::memory_order_acq_rel)) {
      return bestData;
    }
  }
  return std::nullopt;
}

const std::shared_ptr<OwnEventRecord>& sharedOwnEventRecord() {
  static const std::shared_ptr<OwnEventRecord> record = std::make_shared<OwnEventRecord>();
  return record;
}

}  // namespace morvelt::linux_desktop
