#pragma once
// What the program itself posted, so that the listening side can recognise its own events
// when they come back. X events carry no user data and XTest events do not say which client
// made them: the poster records each key event it sends with the XTest device it goes through,
// and the tap claims the matching record for an event it sees (same device, same key, same
// kind, within a second), taking that record's user data as the event's. The device tells the
// program's keys from those of the user's keyboards, which the program never types through. The
// core XTest keyboard it types through carries other clients' keys too (xdotool): one of those
// is the program's only when it is the same key, made within the second, as an unclaimed record.
// The user's keys the keyboard hold gives back through it are recorded as `userReplay`. Posting
// threads record, the tap thread matches; neither takes a lock or allocates.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace morvelt::linux_desktop {

class OwnEventRecord {
 public:
  enum class Kind : std::uint8_t { keyDown = 1, keyUp = 2, flagsChanged = 3 };
  static constexpr std::size_t capacity = 256;
  // The user data of a key of the user's that the program put through to the applications itself
  // (a release the keyboard hold gives back): the user's key, not the program's.
  static constexpr std::int64_t userReplay = -1;
  static constexpr std::uint64_t matchWindowNS = 1'000'000'000;

  OwnEventRecord() = default;
  OwnEventRecord(const OwnEventRecord&) = delete;
  OwnEventRecord& operator=(const OwnEventRecord&) = delete;

  // One posted event (key code in the engines' numbering), sent through `device`, at uptime
  // `postedAtNS`. The oldest record gives way when all are taken.
  void record(std::uint16_t keyCode, Kind kind, std::int64_t userData, std::uint64_t postedAtNS,
              std::uint16_t device = 0) noexcept;
  // Claims the oldest unclaimed record of this key and kind that went through `device`, posted at
  // most a second before `seenAtNS`; its user data, or nothing when the event is not the
  // program's.
  std::optional<std::int64_t> claim(std::uint16_t keyCode, Kind kind, std::uint64_t seenAtNS,
                                    std::uint16_t device = 0) noexcept;

 private:
  // meta: sequence (32 bits) | key code (16) | kind (8) | state (8).
  enum State : std::uint8_t { empty = 0, writing = 1, ready = 2, claimed = 3 };
  struct Slot {
    std::atomic<std::uint64_t> meta{0};
    std::atomic<std::int64_t> userData{0};
    std::atomic<std::uint64_t> postedAt{0};
    std::atomic<std::uint16_t> device{0};
  };
  static constexpr std::uint64_t pack(std::uint32_t seq, std::uint16_t key, Kind kind, State state) noexcept {
    return (std::uint64_t{seq} << 32) | (std::uint64_t{key} << 16) |
           (std::uint64_t{static_cast<std::uint8_t>(kind)} << 8) | state;
  }

  std::array<Slot, capacity> slots_{};
  std::atomic<std::uint64_t> next_{0};
};

// The record every poster and tap of this process share unless given their own. Entries are
// keyed by X keycode (press as keyDown, release as keyUp).
const std::shared_ptr<OwnEventRecord>& sharedOwnEventRecord();

}  // namespace morvelt::linux_desktop
