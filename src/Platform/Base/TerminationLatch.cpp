#include "Platform/Base/TerminationLatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace morvelt::TerminationLatch {
namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler: only lock-free atomics there.
std::atomic<int> writeEnd{-1};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::mutex mutex;  // hold and release
int readEnd = -1;

void onSignal(int number) {
  const int savedErrno = errno;
  int none = 0;
  firstSignal.compare_exchange_strong(none, number, std::memory_order_relaxed);
  if (const int fd = writeEnd.load(std::memory_order_relaxed); fd >= 0) {
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal to read; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : handled) sigaddset(&set, number);
  return set;
}

// Lets the signals in on the calling thread: the process's launcher blocked them before the
// program was loaded, and one that came meanwhile is delivered now (to the handler, once it is
// installed; else by its default action).
void unblock() {
  const sigset_t set = handledSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

bool hold() {
  std::lock_guard lock(mutex);
  if (readEnd >= 0) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    unblock();
    return false;
  }
  readEnd = fds[0];
  writeEnd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_mask = handledSet();
  action.sa_flags = SA_RESTART;
  // Also over a disposition the process inherited: a shell starts its background jobs with
  // SIGINT ignored, and the program is to quit on it all the same.
  for (const int number : handled) ::sigaction(number, &action, nullptr);
  unblock();
  return true;
}

void release() {
  int pending = 0;
  {
    std::lock_guard lock(mutex);
    if (readEnd < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : handled) ::sigaction(number, &action, nullptr);
    pending = firstSignal.load();
    const int writing = writeEnd.exchange(-1);
    ::close(writing);
    ::close(readEnd);
    readEnd = -1;
  }
  if (pending != 0) ::raise(pending);
}

bool held() {
  std::lock_guard lock(mutex);
  return readEnd >= 0;
}

int fd() {
  std::lock_guard lock(mutex);
  return readEnd;
}

std::vector<int> take() {
  std::vector<int> taken;
  std::lock_guard lock(mutex);
  if (readEnd < 0) return taken;
  unsigned char buffer[16];
  for (;;) {
    const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    taken.insert(taken.end(), buffer, buffer + n);
  }
  return taken;
}

int first() { return firstSignal.load(); }

}  // namespace morvelt::TerminationLatch
