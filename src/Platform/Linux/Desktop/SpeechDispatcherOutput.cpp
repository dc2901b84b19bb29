#include "Platform/Linux/Desktop/SpeechDispatcherOutput.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include <libspeechd.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Base/ThreadLedger.h"
#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::linux_desktop {

struct SpeechDispatcherOutput::State {
  static constexpr std::size_t maximumWaiting = 8;

  Options options;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<std::string, SpeechPriority>> waiting;
  bool stopping = false;
  // From the owner's going until the thread has closed the connection and let go.
  std::unique_ptr<ThreadLedger::Busy> ending;
  int delivered = 0;
  int failedConnections = 0;

  // Worker thread only.
  SPDConnection* connection = nullptr;
  std::uint64_t nextAttemptNS = 0;

  bool connect() {
    if (connection != nullptr) return true;
    const std::uint64_t now = SystemClock::shared().uptimeNanoseconds();
    if (now < nextAttemptNS) return false;
    // An address of our own is a socket path; otherwise the library finds the session's.
    SPDConnectionAddress custom{};
    std::string socketPath;
    const SPDConnectionAddress* use = nullptr;
    constexpr std::string_view prefix = "unix_socket:";
    if (options.address.rfind(prefix, 0) == 0) {
      socketPath = options.address.substr(prefix.size());
      custom.method = SPD_METHOD_UNIX_SOCKET;
      custom.unix_socket_name = socketPath.data();
      use = &custom;
    }
    char* error = nullptr;
    connection = spd_open2(options.clientName.c_str(), "announcements", nullptr, SPD_MODE_SINGLE, use,
                           options.autospawn ? 1 : 0, &error);
    const UniqueCPtr<char> why(error);  // not shown: a connection that fails is tried again later
    if (connection == nullptr) {
      std::lock_guard lock(mutex);
      ++failedConnections;
      nextAttemptNS = now + static_cast<std::uint64_t>(std::chrono::nanoseconds(options.retryAfter).count());
      return false;
    }
    return true;
  }

  void disconnect() {
    if (connection == nullptr) return;
    spd_close(connection);
    connection = nullptr;
  }

  void say(const std::string& sentence, SpeechPriority priority) {
    const SPDPriority p = priority == SpeechPriority::high ? SPD_MESSAGE : SPD_TEXT;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!connect()) return;
      if (spd_say(connection, p, sentence.c_str()) >= 0) {
        std::lock_guard lock(mutex);
        ++delivered;
        return;
      }
      // The service went away since the last sentence: connect again once.
      disconnect();
      nextAttemptNS = 0;
    }
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !waiting.empty(); });
      if (stopping) break;
      auto next = std::move(waiting.front());
      waiting.pop_front();
      lock.unlock();
      say(next.first, next.second);
      lock.lock();
    }
    lock.unlock();
    disconnect();
    lock.lock();
    ending.reset();
  }
};

SpeechDispatcherOutput::SpeechDispatcherOutput() : SpeechDispatcherOutput(Options{}) {}

SpeechDispatcherOutput::SpeechDispatcherOutput(Options options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  // The thread shares the state, so it can be let go when the service hangs at shutdown.
  std::thread([state = state_] { state->run(); }).detach();
}

SpeechDispatcherOutput::~SpeechDispatcherOutput() {
  // Nothing waits for a service that may not answer: the thread ends after the sentence it may
  // be saying and the connection's close, counted busy in the ledger until then.
  std::lock_guard lock(state_->mutex);
  state_->waiting.clear();
  state_->stopping = true;
  state_->ending = std::make_unique<ThreadLedger::Busy>();
  state_->wake.notify_all();
}

void SpeechDispatcherOutput::speak(const std::string& sentence, SpeechPriority priority) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.emplace_back(sentence, priority);
  while (state_->waiting.size() > State::maximumWaiting) state_->waiting.pop_front();
  state_->wake.notify_all();
}

int SpeechDispatcherOutput::delivered() const {
  std::lock_guard lock(state_->mutex);
  return state_->delivered;
}

int SpeechDispatcherOutput::failedConnections() const {
  std::lock_guard lock(state_->mutex);
  return state_->failedConnections;
}

}  // namespace morvelt::linux_desktop
