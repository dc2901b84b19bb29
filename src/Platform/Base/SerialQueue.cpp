/*
 * Callers append work under the mutex and one worker takes it from the front, so items never
 * overlap. Destruction sets the stop flag, wakes the worker and joins it.
 */
#include "Platform/Base/SerialQueue.h"

#include <pthread.h>

namespace morvelt {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  ready_.notify_one();
}

bool SerialQueue::isCurrent() const noexcept { return std::this_thread::get_id() == worker_.get_id(); }

void SerialQueue::run() {
  // Thread names are limited to 15 bytes; keep the end of the label, which is the distinctive part.
  const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(pthread_self(), name.c_str());
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      // Tests for emptiness, not for `stopping_`: work queued before the stop still runs, and the
      // worker leaves once nothing is left.
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    // Runs unlocked, so work may itself call async().
    next();
  }
}

}  // namespace morvelt
