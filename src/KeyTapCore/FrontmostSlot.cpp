/*
 * Writers change the two halves between an odd and an even sequence number, and a reader retries
 * until it finds the same even number before and after its reads.
 */
#include "KeyTapCore/FrontmostSlot.h"

namespace morvelt::keytap {

FrontmostSlot::State FrontmostSlot::state() const noexcept {
  for (;;) {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1u) != 0) continue;  // a write is in progress: its end is a few stores away
    const std::uint64_t high = high_.load(std::memory_order_relaxed);
    const std::uint64_t low = low_.load(std::memory_order_relaxed);
    // Keeps both reads above ahead of the second look at the sequence; otherwise a half from a
    // newer write could pass as consistent.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) return unpack(high, low);
  }
}

template <class Change>
void FrontmostSlot::write(Change change) noexcept {
  std::lock_guard lock(writers_);
  const std::uint64_t seq = sequence_.load(std::memory_order_relaxed);
  sequence_.store(seq + 1, std::memory_order_relaxed);
  // Orders the odd number before the new halves: a reader that picks up a new half then also finds
  // the sequence changed.
  std::atomic_thread_fence(std::memory_order_release);
  std::uint64_t high = high_.load(std::memory_order_relaxed);
  std::uint64_t low = low_.load(std::memory_order_relaxed);
  change(high, low);
  high_.store(high, std::memory_order_relaxed);
  low_.store(low, std::memory_order_relaxed);
  sequence_.store(seq + 2, std::memory_order_release);
}

void FrontmostSlot::publish(std::int32_t pid, AppPolicyBits policy, std::uint8_t sourceSlot, bool paused) noexcept {
  const std::uint64_t newHigh = packHigh(pid, policy, sourceSlot, paused);
  write([newHigh](std::uint64_t& high, std::uint64_t&) { high = newHigh; });
}

void FrontmostSlot::bumpGeneration() noexcept {
  write([](std::uint64_t&, std::uint64_t& low) { ++low; });
}

}  // namespace morvelt::keytap
