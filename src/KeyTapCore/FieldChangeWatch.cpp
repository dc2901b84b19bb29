#include "KeyTapCore/FieldChangeWatch.h"

#include <chrono>
#include <string_view>

namespace morvelt::keytap {

FieldChangeWatch::~FieldChangeWatch() {
  Registration dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::move(watch_);
  }
}

std::uint64_t FieldChangeWatch::told(std::int32_t pid) {
  std::shared_ptr<Count> count;
  Registration dropped;
  {
    std::lock_guard lock(mutex_);
    if (pid != pid_ || !count_) {
      // The watch of the process before goes outside the lock: its handler may be running.
      dropped = std::move(watch_);
      pid_ = pid;
      count_ = std::make_shared<Count>();
      watch_ = events_.watch(pid, [count = count_](std::string_view event, std::int32_t) {
        if (event != "object:text-caret-moved" && event != "object:text-selection-changed" &&
            !event.starts_with("object:text-changed")) {
          return;
        }
        {
          std::lock_guard counted(count->mutex);
          ++count->told;
        }
        count->changed.notify_all();
      });
    }
    count = count_;
  }
  std::lock_guard counted(count->mutex);
  return count->told;
}

void FieldChangeWatch::waitPast(std::int32_t pid, std::uint64_t seen, std::uint64_t ns) {
  std::shared_ptr<Count> count;
  {
    std::lock_guard lock(mutex_);
    if (pid != pid_ || !count_) return;
    count = count_;
  }
  std::unique_lock counted(count->mutex);
  count->changed.wait_for(counted, std::chrono::nanoseconds(ns), [&] { return count->told > seen; });
}

}  // namespace morvelt::keytap
