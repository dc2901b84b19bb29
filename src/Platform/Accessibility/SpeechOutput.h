#pragma once
// Spoken output for the users of a screen reader: a sentence with a priority. High sentences
// (corrections, paste outcomes) interrupt ordinary speech; medium ones (search counts) are
// replaced by a newer one. Speaking never blocks the caller and never fails loudly: output that
// cannot be reached drops the sentence.

#include <cstdint>
#include <string>

namespace morvelt {

// The priorities announcements use, numbered as the accessibility announcement levels.
enum class SpeechPriority : std::uint8_t {
  medium = 50,
  high = 90,
};

class SpeechOutput {
 public:
  virtual ~SpeechOutput() = default;
  // Queues the sentence for speaking; any thread.
  virtual void speak(const std::string& sentence, SpeechPriority priority) = 0;
};

}  // namespace morvelt
