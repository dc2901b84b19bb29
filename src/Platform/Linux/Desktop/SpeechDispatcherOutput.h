#pragma once
// Spoken output through speech-dispatcher (libspeechd), the speech service screen readers use
// on Linux. Sentences are spoken on a thread of its own, so the caller never waits for the
// service; the connection is made at the first sentence (so a session where nothing is ever
// announced never starts the service) and made again after it breaks, at most every 30 s. High
// sentences go at the "message" priority, which interrupts a screen reader's ordinary speech;
// medium ones at "text", where a newer sentence replaces an older one. Sentences waiting while
// the service cannot keep up are dropped beyond the newest 8.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Accessibility/SpeechOutput.h"

namespace morvelt::linux_desktop {

class SpeechDispatcherOutput final : public SpeechOutput {
 public:
  struct Options {
    // The client name the service shows ("morvelt").
    std::string clientName = "morvelt";
    // The service's address ("unix_socket:/path"); the session's default (SPEECHD_ADDRESS, else
    // the runtime folder's socket) when empty.
    std::string address;
    // Whether the library may start the service when it does not run.
    bool autospawn = true;
    // How long a failed connection is not tried again.
    std::chrono::milliseconds retryAfter{30000};
  };

  SpeechDispatcherOutput();
  explicit SpeechDispatcherOutput(Options options);
  // Waits at most a second for the sentence being spoken to be handed over, then lets it go.
  ~SpeechDispatcherOutput() override;
  SpeechDispatcherOutput(const SpeechDispatcherOutput&) = delete;
  SpeechDispatcherOutput& operator=(const SpeechDispatcherOutput&) = delete;

  void speak(const std::string& sentence, SpeechPriority priority) override;

  // Sentences handed to the service so far, and connections that failed (for tests).
  [[nodiscard]] int delivered() const;
  [[nodiscard]] int failedConnections() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace morvelt::linux_desktop
