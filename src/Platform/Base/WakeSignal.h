#pragma once
// Wakes a thread that sleeps in poll() (internal to the Linux desktop classes): an eventfd the
// thread watches next to its other descriptors. The descriptor is closed with the object, so
// end the thread first.

namespace morvelt {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Whether the descriptor could be made; without it nothing can be woken.
  [[nodiscard]] bool open() const noexcept { return fd_ >= 0; }
  // The descriptor to poll for reading.
  [[nodiscard]] int fd() const noexcept { return fd_; }
  // Makes the descriptor readable until it is drained.
  void wake() const noexcept;
  // Takes the wake-ups so far, so that the next poll sleeps again.
  void drain() const noexcept;

 private:
  int fd_ = -1;
};

}  // namespace morvelt
