#pragma once
// What an application tells of its field as it changes (the caret moved, the selection or the
// text changed), counted: the stepped route sleeps until the application tells of a change
// before it reads the field again, rather than reading it every millisecond (each read is a few
// requests into the application's main thread, the thread that has to answer the key too). One
// process is watched at a time: asking about another drops the watch of the one before.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/Accessibility/CaretEventSource.h"
#include "Platform/Base/Registration.h"

namespace morvelt::keytap {

class FieldChangeWatch {
 public:
  explicit FieldChangeWatch(CaretEventSource& events) : events_(events) {}
  ~FieldChangeWatch();
  FieldChangeWatch(const FieldChangeWatch&) = delete;
  FieldChangeWatch& operator=(const FieldChangeWatch&) = delete;

  // The changes `pid` told of since it was first asked about (its watch starts then; 0 until
  // the application takes it up).
  std::uint64_t told(std::int32_t pid);
  // Sleeps until `pid` told of a change past `seen`, `ns` at most.
  void waitPast(std::int32_t pid, std::uint64_t seen, std::uint64_t ns);

 private:
  struct Count {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t told = 0;
  };
  CaretEventSource& events_;
  std::mutex mutex_;
  std::int32_t pid_ = 0;
  std::shared_ptr<Count> count_;
  Registration watch_;
};

}  // namespace morvelt::keytap
