#pragma once
// The keyboard group the program locks for a moment while it types characters of another layout
// (LinuxKeyEventPoster): whoever reads the current group to know the user's layout (the layout
// catalog, through XcbKeyboard::currentGroup) sees the user's group meanwhile, never the program's.
// A read the program's lock may have overlapped (it began or ended while the read was under way)
// answers the user's group as the program found it.

#include <atomic>
#include <cstdint>
#include <optional>

namespace morvelt::x11 {

class ProgramGroupLock {
 public:
  // Before the program locks a group of its own; `userGroup` is the group it found.
  static void begin(std::uint32_t userGroup) noexcept {
    saved().store(userGroup, std::memory_order_relaxed);
    sequence().fetch_add(1, std::memory_order_acq_rel);
  }
  // Once the server has taken the user's group back.
  static void end() noexcept { sequence().fetch_add(1, std::memory_order_acq_rel); }

  // The user's group: what `read` answers from the server, unless the program's lock overlapped it.
  template <class Read>
  static std::optional<std::uint32_t> userGroup(Read read) {
    const std::uint64_t before = sequence().load(std::memory_order_acquire);
    if ((before & 1U) != 0) return saved().load(std::memory_order_relaxed);
    const std::optional<std::uint32_t> answer = read();
    if (sequence().load(std::memory_order_acquire) != before) return saved().load(std::memory_order_relaxed);
    return answer;
  }

 private:
  static std::atomic<std::uint64_t>& sequence() noexcept {
    static std::atomic<std::uint64_t> value{0};
    return value;
  }
  static std::atomic<std::uint32_t>& saved() noexcept {
    static std::atomic<std::uint32_t> value{0};
    return value;
  }
};

}  // namespace morvelt::x11
