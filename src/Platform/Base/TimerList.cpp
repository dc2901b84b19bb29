/*
 * Keeps timers in an unsorted list under a mutex and finds the earliest by scanning. The owner
 * waits until nextDue() and then calls runDue(), with due times on the same scale as the clock's
 * uptime in nanoseconds.
 */
#include "Platform/Base/TimerList.h"

#include <algorithm>

namespace morvelt {

int TimerList::add(std::uint64_t due, std::uint64_t repeat, std::function<void()> work) {
  std::lock_guard lock(mutex_);
  const int id = next_++;
  timers_.push_back(Timer{id, due, repeat, std::move(work)});
  return id;
}

void TimerList::remove(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void TimerList::clear() {
  std::lock_guard lock(mutex_);
  timers_.clear();
}

std::size_t TimerList::size() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::optional<std::uint64_t> TimerList::nextDue() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; })
      ->due;
}

void TimerList::runDue(const Clock& clock) {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      const std::uint64_t now = clock.uptimeNanoseconds();
      auto due = std::min_element(timers_.begin(), timers_.end(),
                                  [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (due == timers_.end() || due->due > now) return;
      // Copied, since a repeating timer keeps its work for the next round.
      work = due->work;
      if (due->repeat > 0) {
        // Skips missed rounds but keeps the rhythm: due 100, repeat 30, now 175 gives 100 + (2 +
        // 1) * 30 = 190.
        due->due += ((now - due->due) / due->repeat + 1) * due->repeat;
      } else {
        timers_.erase(due);
      }
    }
    // Runs unlocked, so work may add or remove timers, its own included.
    work();
  }
}

}  // namespace morvelt
