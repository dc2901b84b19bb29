#pragma once
// A value read from something that may be slow to answer, or never answer (a name on the
// session bus), kept so that its readers do not wait for it: the first answer is read where the
// probe is made, once; after that `value()` gives the newest answer at once and, when it is
// older than `keep`, has a new reading made on the probe's own thread, one at a time. The reader
// must bound its own wait: the probe's thread ends with the probe, after the reading under way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "Platform/Base/SerialQueue.h"

namespace morvelt {

template <class T>
class BackgroundProbe {
 public:
  using Read = std::function<T()>;
  using Clock = std::chrono::steady_clock;

  BackgroundProbe(std::string label, Read read, Clock::duration keep)
      : read_(std::move(read)), keep_(keep), value_(read_()), readAt_(Clock::now()), queue_(std::move(label)) {}
  ~BackgroundProbe() = default;  // the queue, last, finishes the reading under way
  BackgroundProbe(const BackgroundProbe&) = delete;
  BackgroundProbe& operator=(const BackgroundProbe&) = delete;

  // The newest answer; a new reading starts when it is older than `keep`. Never waits.
  [[nodiscard]] T value() {
    std::lock_guard lock(mutex_);
    if (Clock::now() - readAt_ >= keep_) startReading();
    return value_;
  }
  // A new reading now (unless one is under way); the answer comes to a later `value()`.
  void refresh() {
    std::lock_guard lock(mutex_);
    startReading();
  }
  // An answer learnt otherwise (after a change the caller made itself), as fresh as a reading;
  // a reading under way, begun before it, does not replace it.
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    readAt_ = Clock::now();
    ++generation_;
  }

 private:
  // Under `mutex_`.
  void startReading() {
    if (reading_) return;
    reading_ = true;
    queue_.async([this, generation = generation_] {
      T answer = read_();
      std::lock_guard lock(mutex_);
      reading_ = false;
      if (generation != generation_) return;
      value_ = std::move(answer);
      readAt_ = Clock::now();
    });
  }

  const Read read_;
  const Clock::duration keep_;
  std::mutex mutex_;
  T value_;
  Clock::time_point readAt_;
  bool reading_ = false;
  std::uint64_t generation_ = 0;  // moves with every `set`
  // Declared last: it ends first, while what its reading uses is still there.
  SerialQueue queue_;
};

}  // namespace morvelt
