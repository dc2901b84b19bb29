#pragma once
// Speech in memory, for tests and console modes: records what would have been said.

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Accessibility/SpeechOutput.h"

namespace morvelt {

class InMemorySpeechOutput final : public SpeechOutput {
 public:
  struct Spoken {
    std::string sentence;
    SpeechPriority priority;
    friend bool operator==(const Spoken&, const Spoken&) = default;
  };
  void speak(const std::string& sentence, SpeechPriority priority) override {
    std::lock_guard lock(mutex_);
    spoken_.push_back({sentence, priority});
  }
  [[nodiscard]] std::vector<Spoken> spoken() const {
    std::lock_guard lock(mutex_);
    return spoken_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Spoken> spoken_;
};

}  // namespace morvelt
