/*
 * Signals through an eventfd counter: wakes add up in it, one read sets it back to zero, and
 * non-blocking mode keeps both calls from sleeping.
 */
#include "Platform/Base/WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace morvelt {

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::wake() const noexcept {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

void WakeSignal::drain() const noexcept {
  if (fd_ < 0) return;
  std::uint64_t count = 0;
  (void)!::read(fd_, &count, sizeof count);
}

}  // namespace morvelt
