#pragma once
// What the main thread knows about the front application, published for the tap thread as
// one 128-bit word: process id, policy bits, input-source slot, paused flag (high half) and
// a generation counter (low half). The tap thread reads it on every event without a lock:
// the word is guarded by a sequence counter (a seqlock), so a reader never waits for a writer
// and never sees a torn mix of two publishes.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "KeyTapCore/AppPolicyBits.h"

namespace morvelt::keytap {

// The tap's view of the front application; read once per event, wait-free.
class TapEnvironment {
 public:
  struct State {
    std::int32_t pid = -1;
    AppPolicyBits policy = AppPolicyBits::unknownApp;
    std::uint8_t sourceSlot = 0;
    bool paused = false;
    std::uint64_t generation = 0;
    friend constexpr bool operator==(const State&, const State&) = default;
  };
  virtual ~TapEnvironment() = default;
  [[nodiscard]] virtual State snapshot() const noexcept = 0;
};

class FrontmostSlot final : public TapEnvironment {
 public:
  using State = TapEnvironment::State;

  // No front application, unknownApp, no input source, not paused, generation 0.
  static constexpr State empty{};

  // The high half of the packed word for a state.
  static constexpr std::uint64_t packHigh(std::int32_t pid, AppPolicyBits policy, std::uint8_t sourceSlot,
                                          bool paused) noexcept {
    return (std::uint64_t{static_cast<std::uint32_t>(pid)} << 32) | (std::uint64_t{policy.rawValue} << 24) |
           (std::uint64_t{sourceSlot} << 16) | (paused ? 0x8000u : 0u);
  }
  static constexpr State unpack(std::uint64_t high, std::uint64_t low) noexcept {
    State s;
    s.pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(high >> 32));
    s.policy = AppPolicyBits(static_cast<std::uint8_t>(high >> 24));
    s.sourceSlot = static_cast<std::uint8_t>(high >> 16);
    s.paused = (high & 0x8000u) != 0;
    s.generation = low;
    return s;
  }

  FrontmostSlot() = default;
  // A slot that starts from a given state (restoring one, or a test's starting point).
  explicit FrontmostSlot(const State& initial) noexcept
      : high_(packHigh(initial.pid, initial.policy, initial.sourceSlot, initial.paused)), low_(initial.generation) {}
  FrontmostSlot(const FrontmostSlot&) = delete;
  FrontmostSlot& operator=(const FrontmostSlot&) = delete;

  // One consistent reading of all five fields. Never blocks.
  [[nodiscard]] State state() const noexcept;
  [[nodiscard]] State snapshot() const noexcept override { return state(); }

  // Replaces process id, policy, slot and paused flag; the generation stays.
  void publish(std::int32_t pid, AppPolicyBits policy, std::uint8_t sourceSlot, bool paused) noexcept;
  // Adds one to the generation (wrapping); the rest stays.
  void bumpGeneration() noexcept;

 private:
  template <class Change>
  void write(Change change) noexcept;

  std::atomic<std::uint64_t> sequence_{0};  // odd while a write is in progress
  std::atomic<std::uint64_t> high_{packHigh(-1, AppPolicyBits::unknownApp, 0, false)};
  std::atomic<std::uint64_t> low_{0};
  std::mutex writers_;  // serialises writers only; readers never take it
};

}  // namespace morvelt::keytap
